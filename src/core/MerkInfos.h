#pragma once

#include "foundation/FunctionResult.h"
#include "platform/inifile/MemIniFile.h"

#include <QString>

// The working notes "Infos.ini": the last printed weighing label (section
// "Allgemein") and an unfinished BigBag run (section "BigBag"). The BigBag
// component keeps its storage places ("Lagerort_0" .. "Lagerort_3") in the same
// in-memory file, so that every write saves one consistent file. Each write
// saves the whole file atomically; a failed save leaves the file on disk as it
// was and is returned with the reason.
class TMerkInfos {
public:
    static inline const QString kFileName = QStringLiteral("Infos.ini");

    // A missing file reads as empty.
    explicit TMerkInfos(const QString& fileName);

    MemIniFile& File() { return m_file; }
    const MemIniFile& File() const { return m_file; }

    int LastPakIdNr() const;
    int LastPapdIdNr() const;
    TvykFunctionResult WriteLastEtikett(int pakIdNr, int papdIdNr);

    // Order and BigBag sub-mode of a started BigBag run; true when either is set.
    bool ReadBigBagInfo(int& paIdNr, int& vorgang) const;
    TvykFunctionResult WriteStartBigBagInfos(int paIdNr, int vorgang);
    TvykFunctionResult WriteClearBigBagInfos();

    // Writes the whole file now.
    TvykFunctionResult Save();

private:
    MemIniFile m_file;
};
