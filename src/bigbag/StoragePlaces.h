#pragma once

#include "bigbag/BigBagLine.h"
#include "foundation/FunctionResult.h"

#include <array>

class MemIniFile;

// The four storage places of the BigBag line: assigning a BigBag (the PLC
// confirms by mirroring article and batch), confirming, clearing, and keeping
// each place in the working notes, section "Lagerort_<index>".
class TvykStoragePlaces {
public:
    TvykStoragePlaces(IvykBigBagLine& line, MemIniFile& merkInfos)
        : m_line(line), m_merkInfos(merkInfos) {}

    // Hands article and batch of a BigBag to place lagerort; the PLC's mirrors
    // are compared at the next tick. Fails with the reason (also reported).
    TvykFunctionResult DoLagerortSet1(const QString& artikelNr, int lzrIdNr, int lagerort);
    // Tries each pending assignment once, places 0 to 3 in order.
    void ConfirmPending();
    // Empties the place in both images, on the PLC and in the working notes.
    void DoLagerortClear(int platz);

    void MerkInfosRead(int lagerort);
    // Saves the place and writes the working-notes file; false when the file
    // could not be written (reported).
    bool MerkInfosWrite(int lagerort);

    bool FbSetzLagerort(int lagerort) const { return m_pending.at(lagerort); }

private:
    void ConfirmLagerortSet(int lagerort);

    IvykBigBagLine& m_line;
    MemIniFile& m_merkInfos;
    std::array<bool, 4> m_pending{};
};
