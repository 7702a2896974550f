#pragma once

#include "bigbag/SSDB_PLS_RCV.h"
#include "bigbag/SSDB_PLS_SND.h"
#include "foundation/Types.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// What the dosing sequence and the storage places use of the BigBag component:
// the two block images, its switches, single PLC writes and its reports.
class IvykBigBagLine {
public:
    virtual ~IvykBigBagLine() = default;

    virtual TvykSSDB_PLS_RCV& SSDB_PLS_RCV() = 0;
    virtual TvykSSDB_PLS_SND& SSDB_PLS_SND() = 0;
    virtual bool Active() const = 0;
    virtual bool TestModus() const = 0;
    // One variable of the PLC; false when the value did not reach it.
    virtual bool WriteNodeValue(const QString& nodeId, const QVariant& value) = 0;
    // Report to the trace (and to OnLoggin).
    virtual void DoBigBagLog(TvykLogType kind, const QString& text) = 0;
    // Line for the weighing module's log file.
    virtual void DoLogFileInfo(const QString& text) = 0;
};

using TvykNodeWrite = std::pair<QString, QVariant>;

// Writes the values in order, each only when the one before reached the PLC;
// true when all of them did.
inline bool vykWriteChain(IvykBigBagLine& line, std::initializer_list<TvykNodeWrite> writes) {
    for (const auto& [node, value] : writes) {
        if (!line.WriteNodeValue(node, value)) {
            return false;
        }
    }
    return true;
}
