#pragma once

#include "core/AppServerDataList.h"
#include "core/ConstTypes.h"
#include "core/DummyRecord.h"

#include <QColor>
#include <QString>

#include <cstdint>

class TvykMemTable;

// The recipe positions of one production order: finds the position of a scanned
// article, keeps its quantities and tolerance band, judges weights against the
// band, locks the position for this scale station, saves weighings and controls,
// asks for the order state and counts containers.
class TvykPaPosListe : public TAppServerDataList {
    Q_OBJECT

public:
    TvykPaPosListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                   const QString& AWaagenName, const QString& ABereich, std::int32_t AUserId,
                   std::int32_t ALoIdNrAbgang);
    ~TvykPaPosListe() override;

    // Loads the positions of order APakIdNr for AViewMode. The current position is
    // not changed by a load.
    bool Load(std::int32_t APakIdNr, TViewModus AViewMode);
    // Forgets the order: PakIdNr 0 and no rows.
    void ClearPosDaten();
    // Deselects the current position (packing size, fixed place and barcode stay).
    void ClearPos();
    // Selects the position of article AArtikelNr (exact match) when ABarcode is not
    // empty, quantities rounded to ADezimalstellen; true when the article is in the
    // list (also with an empty barcode, which deselects the position).
    bool SucheArtikel(const QString& AArtikelNr, const QString& ABarcode,
                      std::int32_t ADezimalstellen);
    // Open quantity and the band: MengeBedarf +/- the tolerance percentage.
    void CalcToleranz();
    // Judges the total of MengeGewogen + AValue against the band (bounds inclusive).
    // AValue 0: false, white, ADiffValue untouched. Otherwise green inside, red
    // outside, and ADiffValue := MengeBedarf - total.
    bool CheckToleranz(double AValue, double& ADiffValue, QColor& AColor) const;
    // AValue as ",0.000" in German followed by a blank and the article unit.
    QString MakeWertEinh(double AValue) const;
    QString MakeWertEinhDezimalstellen(double AValue, std::int32_t ADezimalStellen) const;
    // Locks (ALock) or unlocks the position for this station. A refusal returns
    // false with the server's text in AMeldung; a lock reads the server's weighed
    // quantity into MengeGewogen.
    bool LockUnlockPosition(std::int32_t APakIdNr, std::int32_t APapIdNr,
                            std::int32_t ADezimalstellen, bool ALock, QString& AMeldung);
    // Saves one weighing of the current position; APapdIdNr receives the new
    // weighing record's id.
    bool SpeichernWiegung(double AGewicht, double ATara, double AKorrektur, std::int32_t ALzrIdNr,
                          std::int32_t ALbsIdNr, std::int32_t ALpIdNr, const QString& AMandant,
                          std::int32_t& APapdIdNr);
    // Saves the control of one whole container taken from stock.
    bool SpeichernKontrolleA(const QString& ABarcode, const QString& AMandant,
                             std::int32_t APakIdNr, std::int32_t APapIdNr, std::int32_t ALzrIdNr,
                             std::int32_t ALbsIdNr, std::int32_t ALpIdNr, double AGewicht,
                             std::int32_t& APakStatus);
    // Notes a saved weighing of position APapIdNr in the local row (the server's
    // total and the weighing state); the current position's barcode is used up.
    void MarkiereGespeichert(std::int32_t APapIdNr, double AMengeGesamt, std::int32_t AStatus);
    // The weighing state a save of AGewicht sends: 2 when the total reaches the
    // band, else 1.
    std::int32_t Wiegestatus(double AGewicht) const;
    // Marks one weighing record as controlled.
    bool SpeichernKontrolleBC(std::int32_t APakIdNr, std::int32_t APapdIdNr,
                              std::int32_t& APakStatus);
    // Asks the server for the order's state ("DormakSetPpsKopfStatus"); an answer
    // without a readable "Status" is a failure.
    bool SpeichernKopfStatus(std::int32_t APakIdNr, std::int32_t& APakStatus);
    // "  Gebinde: " + controlled containers + " / " + all containers of order APakIdNr.
    QString GetGebindeOffenKontrolliert(std::int32_t APakIdNr) const;
    // One sample position row for the label designer.
    void MakeDummyDaten();
    // The values of that sample row.
    static TvykFieldValues DummyWerte();

    const QString& Barcode() const { return FBarcode; }
    TvykMemTable* GetdsPap() const { return FdsPap; }
    TvykMemTable* dsPap() const { return FdsPap; }
    TvykMemTable* GetdsPapDruck() const { return FdsPapDruck; }
    TvykMemTable* dsPapDruck() const { return FdsPapDruck; }
    std::int32_t PakIdNr() const { return FPakIdNr; }
    std::int32_t PapIdNr() const { return FPapIdNr; }
    const QString& ArtikelBez() const { return FArtBez; }
    const QString& ArtikelEinh() const { return FArtEinh; }
    const QString& ArtikelNr() const { return FArtikelNr; }
    std::int32_t LpIdNrFix() const { return FLpIdNrFix; }
    const QString& LpKz() const { return FLpKz; }
    double MengeBedarf() const { return FMengeBedarf; }
    double MengeGewogen() const { return FMengeGewogen; }
    double MengeOffen() const { return FMengeOffen; }
    const QString& PosGuid() const { return FPosGuid; }
    double Stueckelung() const { return FStueckelung; }
    double ToleranzWert1() const { return FToleranzWert1; }
    double ToleranzWert2() const { return FToleranzWert2; }
    // MakeWertEinh(ToleranzMin) + " - " + MakeWertEinh(ToleranzMax).
    QString Toleranzbereich() const;
    double ToleranzMax() const { return FToleranzMax; }
    double ToleranzMin() const { return FToleranzMin; }
    bool WiegeMengeVollstaendig() const { return FWiegeMengeVollstaendig; }
    TViewModus ViewMode() const { return FViewMode; }
    std::int32_t LoIdNrAbgang() const { return FiLoIdNrAbgang; }
    const QString& Bereich() const { return FsBereich; }

    // Whether ATotal lies in the band AMin .. AMax, bounds included. Sums of scale
    // readings carry binary noise in the last place, so a total within a tiny
    // margin of a bound counts as on it.
    static bool IsInBand(double AMin, double ATotal, double AMax);
    // AValue <= ABound within that margin.
    static bool NotAbove(double AValue, double ABound);

    // Colours of CheckToleranz.
    static inline const QColor clWhite = QColor(0xFF, 0xFF, 0xFF);
    static inline const QColor clGreen = QColor(0x00, 0x80, 0x00);
    static inline const QColor clRed = QColor(0xFF, 0x00, 0x00);

private:
    bool IsInBand(double ATotal) const;

    std::int32_t FiLoIdNrAbgang = 0;
    QString FsBereich;
    QString FBarcode;
    std::int32_t FPakIdNr = 0;
    std::int32_t FPapIdNr = 0;
    TvykMemTable* FdsPap = nullptr;       // owned through the QObject tree
    TvykMemTable* FdsPapDruck = nullptr;  // attached to FdsPap
    TViewModus FViewMode = TViewModus::vmBWiegung;
    QString FArtBez;
    QString FArtEinh;
    QString FArtikelNr;
    std::int32_t FLpIdNrFix = 0;
    QString FLpKz;
    double FMengeBedarf = 0.0;
    double FMengeGewogen = 0.0;
    double FMengeOffen = 0.0;
    QString FPosGuid;
    double FStueckelung = 0.0;
    double FToleranzWert1 = 0.0;
    double FToleranzWert2 = 0.0;
    double FToleranzMax = 0.0;
    double FToleranzMin = 0.0;
    bool FWiegeMengeVollstaendig = false;
};
