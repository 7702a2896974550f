#pragma once

// What one dosing run dosed, from the weights the PLC reports in
// "Istgewicht_Dosierung". The PLC keeps the weight of its last run there until
// it is told to end a run (command 9), so after a run it lost, the next run
// starts with the old weight in place. A weight therefore counts only when it
// was read after the line took this run, and only once it differs from what the
// line showed at that moment: until then it is the earlier run's.
class TvykDosedWeight {
public:
    // A new run was handed to the line: nothing counts yet.
    void Start();
    // The line took the run (it acknowledged the dosing data); shown is the
    // weight it reported at that moment.
    void Take(double shown);
    // A weight read from the line.
    void Read(double weight);

    bool Taken() const { return m_taken; }
    // The highest weight that counts, with current read last; 0 when none does
    // (the line never took the run, or its weight never moved). What went out
    // of a run that ended without its finished status.
    double Highest(double current) const;
    // current when it counts, else 0: the final weight of a finished run.
    double Final(double current) const;

private:
    bool Counts(double weight) const { return m_taken && (m_moved || weight != m_shownAtTake); }

    bool m_taken = false;
    bool m_moved = false;
    double m_shownAtTake = 0.0;
    double m_highest = 0.0;
};
