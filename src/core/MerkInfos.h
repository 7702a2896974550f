#pragma once

#include "core/SpeicherVersuch.h"
#include "foundation/FunctionResult.h"
#include "platform/inifile/MemIniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The working notes "Infos.ini": the last printed weighing label (section
// "Allgemein") and an unfinished BigBag run (section "BigBag"). The BigBag
// component keeps its storage places ("Lagerort_0" .. "Lagerort_3") in the same
// in-memory file, so that every write saves one consistent file. Outcomes the
// server did not tell live on here until they are settled: a save whose answer
// was lost ("OffeneSpeicherung"), a control whose answer was lost
// ("OffeneKontrolle"), the outstanding posting of an order without control
// ("OffeneBuchung"), orders whose stock posting is unknown
// ("UngewisseBuchungen"), and what the operator gave up ("Aufgegeben", for the
// order list's warning). Each write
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

    // The save whose answer was lost; none when there is none or its note
    // cannot be read (OffeneSpeicherungUnlesbar tells these apart).
    TvykFunctionResult WriteOffeneSpeicherung(const TSpeicherVersuch& versuch);
    std::optional<TSpeicherVersuch> ReadOffeneSpeicherung(std::int64_t steadyNowMs,
                                                          const QDateTime& wallNow) const;
    bool OffeneSpeicherungUnlesbar(std::int64_t steadyNowMs, const QDateTime& wallNow) const;
    TvykFunctionResult ClearOffeneSpeicherung();

    // The order whose automatic control and stock posting is still outstanding,
    // with whether the product's receipt is posted too; false when none is noted.
    TvykFunctionResult WriteOffeneBuchung(int pakIdNr, bool zugang);
    bool ReadOffeneBuchung(int& pakIdNr, bool& zugang) const;
    TvykFunctionResult ClearOffeneBuchung();

    // Orders whose stock posting was sent and whose outcome is unknown.
    TvykFunctionResult WriteUngewisseBuchungen(const QList<int>& pakIdNrs);
    QList<int> ReadUngewisseBuchungen() const;

    // What the operator gave up without knowing whether the server holds it,
    // one text each, until the order list has shown it.
    TvykFunctionResult AddAufgegeben(const QString& text);
    QStringList ReadAufgegebene() const;
    TvykFunctionResult ClearAufgegebene();

    // Writes the whole file now.
    TvykFunctionResult Save();

private:
    MemIniFile m_file;
};
