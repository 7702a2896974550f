#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class TvykMemTable;

// One attempt to save a weighing, kept so that an attempt whose outcome is not
// known (no answer, an HTTP error, an unreadable answer) can be recognised among
// the order's weighings before the operator may save again: it is a weighing of
// the same position that was not there before the attempt, with the same
// goods-receipt reference, batch and quantity.
struct TSpeicherVersuch {
    std::int32_t PakIdNr = 0;
    std::int32_t PapIdNr = 0;
    std::int32_t LzrIdNr = 0;
    std::int32_t LbsIdNr = 0;
    double Menge = 0.0;  // as sent: rounded to four decimals
    // The position's weighing state the save sent (1 open, 2 complete).
    std::int32_t Status = 1;
    // Ids of the position's records before the attempt.
    QSet<std::int32_t> VorherIds;

    // The ids of position APapIdNr's records in the order's detail records.
    static QSet<std::int32_t> IdsDerPosition(const TvykMemTable& ADetails, std::int32_t APapIdNr);
    // The id of the weighing this attempt made, when the detail records hold it.
    std::optional<std::int32_t> FindeWiegung(const TvykMemTable& ADetails) const;
    // The total the details hold for the position (weighings only).
    double MengeDerPosition(const TvykMemTable& ADetails) const;
};
