#pragma once

#include <QString>

#include <array>
#include <memory>

// One storage place of the terminal-to-PLC block. Only Status, ArtikelNr and
// LzrIdNr travel to the PLC; the rest is the terminal's memory of the place.
class TvykLagerort_RCV {
public:
    static constexpr int kArtikelbezeichnungMaxLength = 50;

    TvykLagerort_RCV() = default;
    ~TvykLagerort_RCV();
    TvykLagerort_RCV(const TvykLagerort_RCV&) = delete;
    TvykLagerort_RCV& operator=(const TvykLagerort_RCV&) = delete;

    int Status = 0;
    QString ArtikelNr;  // the PLC's "Artikelbezeichnung" carries the article number
    int Grobstrom = 0;
    double GF_Umschaltung = 0.0;
    double Nachlauf = 0.0;
    int Feinstrom = 0;
    int LbsIdNr = 0;
    int LzrIdNr = 0;  // sent as the PLC's "Chargencode"

    // The article text shown by the terminal; keeps at most 50 characters.
    const QString& Artikelbezeichnung() const { return m_artikelbezeichnung; }
    void SetArtikelbezeichnung(const QString& text);

private:
    QString m_artikelbezeichnung;
};

// The terminal's image of the block "SSDB_PLS_RCV" that it writes to the PLC.
class TvykSSDB_PLS_RCV {
public:
    TvykSSDB_PLS_RCV();
    ~TvykSSDB_PLS_RCV();
    TvykSSDB_PLS_RCV(const TvykSSDB_PLS_RCV&) = delete;
    TvykSSDB_PLS_RCV& operator=(const TvykSSDB_PLS_RCV&) = delete;

    bool Lifebit = false;
    int Command = 0;
    int Silonummer = 0;  // storage place + 1, 0 = none
    QString ArtikelNr;
    int AuftragsNr = 0;  // terminal only
    double Sollwert = 0.0;
    int Grobstrom = 0;
    double GF_Umschaltung = 0.0;
    double Nachlauf = 0.0;
    int Feinstrom = 0;

    TvykLagerort_RCV& Lagerort(int index) { return *m_lagerorte.at(index); }
    const TvykLagerort_RCV& Lagerort(int index) const { return *m_lagerorte.at(index); }

    // Node of a field of the block, e.g. NodeId("Command").
    static QString NodeId(const QString& field);
    static QString GetNodeLagerortArtikelNr(int place);
    static QString GetNodeLagerortChargencode(int place);
    static QString GetNodeLagerortStatus(int place);

private:
    std::array<std::unique_ptr<TvykLagerort_RCV>, 4> m_lagerorte;
};
