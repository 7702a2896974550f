/*
 * Gates weights through Counts: Start and Take reset the gate, Read opens it, Highest and Final
 * only query.
 */
#include "bigbag/DosedWeight.h"

#include <algorithm>

void TvykDosedWeight::Start() {
    *this = TvykDosedWeight();
}

void TvykDosedWeight::Take(double shown) {
    m_taken = true;
    m_moved = false;
    m_shownAtTake = shown;
    m_highest = 0.0;
}

void TvykDosedWeight::Read(double weight) {
    if (!Counts(weight)) {
        return;
    }
    // Stays set until the next Take or Start: after Take(50) and Read(0), a later 50 counts too.
    m_moved = true;
    m_highest = std::max(m_highest, weight);
}

double TvykDosedWeight::Highest(double current) const {
    // Reading into a copy keeps this query from changing the run's state.
    TvykDosedWeight withCurrent = *this;
    withCurrent.Read(current);
    return withCurrent.m_moved ? withCurrent.m_highest : 0.0;
}

double TvykDosedWeight::Final(double current) const {
    return Counts(current) ? current : 0.0;
}
