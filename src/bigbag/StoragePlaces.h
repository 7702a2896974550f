#pragma once

#include "bigbag/BigBagLine.h"
#include "foundation/FunctionResult.h"

#include <array>
#include <functional>

class MemIniFile;

// The four storage places of the BigBag line: assigning a BigBag (the PLC
// confirms by mirroring article and batch), confirming, clearing, and keeping
// each place in the working notes, section "Lagerort_<index>".
class TvykStoragePlaces {
public:
    TvykStoragePlaces(IvykBigBagLine& line, MemIniFile& merkInfos)
        : m_line(line), m_merkInfos(merkInfos) {}

    // Ticks in which an assignment's mirrors are compared before it counts as
    // not confirmed.
    static constexpr int kConfirmTicks = 5;

    // Hands article and batch of a BigBag to place lagerort; the PLC's mirrors
    // are compared from the next tick on. Fails with the reason (also
    // reported); a refused write leaves the place as it was.
    TvykFunctionResult DoLagerortSet1(const QString& artikelNr, int lzrIdNr, int lagerort);
    // Compares the mirrors of each pending assignment, places 0 to 3 in order;
    // one that still differs after kConfirmTicks ticks is reported (log, log
    // file and OnNotConfirmed) and dropped.
    void ConfirmPending();
    // Empties the place in both images, on the PLC and in the working notes.
    void DoLagerortClear(int platz);

    void MerkInfosRead(int lagerort);
    // Saves the place and writes the working-notes file; false when the file
    // could not be written (reported).
    bool MerkInfosWrite(int lagerort);

    bool FbSetzLagerort(int lagerort) const { return m_pending.at(lagerort) > 0; }

    std::function<void(int lagerort, const QString& reason)> OnNotConfirmed;

private:
    // True when the mirrors matched and the place was confirmed.
    bool ConfirmLagerortSet(int lagerort);
    void ReportNotConfirmed(int lagerort);

    IvykBigBagLine& m_line;
    MemIniFile& m_merkInfos;
    std::array<int, 4> m_pending{};  // ticks left to compare the mirrors
};
