#pragma once

#include "core/OffenerAusgang.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class MemIniFile;
class TvykMemTable;

// One attempt to save a weighing, kept so that an attempt whose outcome is not
// known (no answer, an HTTP error, an unreadable answer) can be recognised among
// the order's weighings before anything is saved again, also when the server
// stores it after the terminal has stopped waiting: it is a weighing of the same
// position that was not there before the attempt, with the same goods-receipt
// reference, batch and quantity.
struct TSpeicherVersuch {
    std::int32_t PakIdNr = 0;
    std::int32_t PapIdNr = 0;
    std::int32_t LzrIdNr = 0;
    std::int32_t LbsIdNr = 0;
    std::int32_t LpIdNr = 0;  // the storage place it was taken from
    double Menge = 0.0;       // as sent: rounded to four decimals
    // The position's weighing state the save sent (1 open, 2 complete).
    std::int32_t Status = 1;
    // Ids of the position's records before the attempt.
    QSet<std::int32_t> VorherIds;
    // For the operator's messages: article, unit and order number.
    QString ArtikelNr;
    QString Einheit;
    QString PakNr;
    // The order's flags when the attempt was made: a check that finds the
    // weighing later may run while another order is current.
    bool OhneKontrolle = false;
    bool WiegungA = false;
    bool Zugang = false;
    // Its answer window and when it was sent.
    TOffenerAusgang Ausgang;

    // The same position with the same goods-receipt reference and batch: a new
    // save of it repeats this attempt.
    bool GleichePosition(const TSpeicherVersuch& AOther) const;
    bool GleicheMenge(const TSpeicherVersuch& AOther) const;
    // How long the check must still wait before a weighing it does not find
    // counts as not stored; 0 once the wait is over.
    std::int64_t RestWarteMs(std::int64_t ANowMs) const { return Ausgang.RestMs(ANowMs); }
    // "Artikel R1001, 12,500 kg, Auftrag PA-5001" for the operator.
    QString Beschreibung() const;

    // Everything above in section ASection of the working notes, so that the
    // check survives a restart.
    void Schreiben(MemIniFile& AFile, const QString& ASection) const;
    // None when the section holds no attempt.
    static std::optional<TSpeicherVersuch> Lesen(const MemIniFile& AFile, const QString& ASection,
                                                 std::int64_t ASteadyNowMs,
                                                 const QDateTime& AWandJetzt);

    // The ids of position APapIdNr's records in the order's detail records.
    static QSet<std::int32_t> IdsDerPosition(const TvykMemTable& ADetails, std::int32_t APapIdNr);
    // The id of the weighing this attempt made, when the detail records hold it.
    std::optional<std::int32_t> FindeWiegung(const TvykMemTable& ADetails) const;
    // The total the details hold for the position (weighings only).
    double MengeDerPosition(const TvykMemTable& ADetails) const;
};
