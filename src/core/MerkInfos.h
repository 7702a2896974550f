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
    // Clears the run's note together with its dose.
    TvykFunctionResult WriteClearBigBagInfos();
    // The dose of the noted run, so that it is on record until it is booked:
    // place, stock line, position and, once dosed, weight, tare and correction,
    // with the step it reached (keys "Lagerort", "LzrIdNr", "LbsIdNr", "LpIdNr",
    // "PapIdNr", "Gewicht", "Tara", "Korrektur", "Schritt", "Ungewiss" of
    // section "BigBag").
    struct TBigBagDosis {
        int Lagerort = -1;
        int LzrIdNr = 0;
        int LbsIdNr = 0;
        int LpIdNr = 0;
        int PapIdNr = 0;
        double Gewicht = 0.0;
        double Tara = 0.0;
        double Korrektur = 0.0;
        int Schritt = 0;
        // The dose was given up while it was not known whether its save was stored.
        bool Ungewiss = false;
    };
    TvykFunctionResult WriteBigBagDosis(const TBigBagDosis& dosis);
    // The run's order, sub-mode and dose in one save.
    TvykFunctionResult WriteBigBagLauf(int paIdNr, int vorgang, const TBigBagDosis& dosis);
    TBigBagDosis ReadBigBagDosis() const;

    // Writes the whole file now.
    TvykFunctionResult Save();

private:
    MemIniFile m_file;
};
