#pragma once

#include "bigbag/BigBagLine.h"
#include "bigbag/DosedWeight.h"
#include "foundation/FunctionResult.h"

#include <functional>
#include <optional>

// The values of a finished dose, taken from the complete, good read that
// reported it (or from the image in test mode).
struct TvykBigBagDosingResult {
    int Lagerort = -1;  // place of the run, 0 to 3
    int Status = 0;     // the PLC's finished status, 11 or 13
    double Istgewicht_Dosierung = 0.0;
    double Bruttogewicht = 0.0;
    double Tara = 0.0;  // gross weight before dosing
    double Nachlauf = 0.0;
};

// The dosing run of the BigBag line as a state machine:
//   idle     no run handed to the PLC
//   waiting  set-points and command 0 sent, waiting for "Dosierdaten_OK"
//   dosing   command 1 sent, the PLC doses
//   done     the PLC reported the dose finished; step 3 ends the run
//   ending   step 3 was given but the PLC refused its command 9; it is sent
//            again at every tick until the PLC takes it or falls back to idle
// Commands written to "Command": 0 with the set-points, with every reset and
// whenever the PLC's status becomes 0; 1 to dose; 7 to cancel; 9 to end a run.
class TvykDosingSequence {
public:
    enum class State { Idle, Waiting, Dosing, Done, Ending };

    enum class Event {
        Step1,                   // a run with a checked place
        TickAcknowledged,        // tick, the PLC acknowledged the set-points
        TickAcknowledgedInTest,  // the same in test mode: the terminal plays the PLC
        TickWaiting,             // tick without acknowledgement, fewer than 11 waited
        TickTimedOut,            // the 11th tick without acknowledgement
        Finished,                // the PLC reported the dose finished (11 or 13)
        Step3AfterDosing,        // step 3 while dosing with PLC status 10 or 11
        Step3,                   // step 3 in any other case
        Cancel,
        PlcIdle,     // the PLC's status became 0
        TickEnding,  // tick while the PLC still holds a run it was told to end
    };

    // Ticks without acknowledgement after which the set-points are reset.
    static constexpr int kMaxDosierdatenWait = 10;

    // The line never took the run: nothing went out.
    static inline const QString kDosierdatenTimeoutText = QStringLiteral(
        "Die Anlage hat die Dosierdaten nicht bestätigt. Die Dosierung wurde "
        "zurückgesetzt, es wurde nichts dosiert.");
    // The line acknowledged the run, but command 1 never reached it.
    static inline const QString kStartNichtAngenommenText = QStringLiteral(
        "Die Anlage hat den Start der Dosierung nicht angenommen. Die Dosierung wurde "
        "zurückgesetzt.");
    static inline const QString kPlcIdleText = QStringLiteral(
        "Die Anlage hat die laufende Dosierung verloren (Status 0). Die Dosierung wurde "
        "abgebrochen.");
    static inline const QString kStep3Text = QStringLiteral(
        "Die Dosierung wurde mit \"Dosierung Step 3\" beendet, bevor die Anlage sie fertig "
        "gemeldet hat.");

    explicit TvykDosingSequence(IvykBigBagLine& line) : m_line(line) {}

    // Sets up a run from place lagerort (0 to 3) and hands it to the PLC. Fails
    // with the reason while a run is active, when the place is not ready or when
    // a write did not reach the PLC; then the set-points are reset and no
    // command 1 will follow.
    TvykFunctionResult DoDosierung_Step1(int lagerort, double sollwert, double gfUmschaltung,
                                         double nachlauf, int grobStrom, int feinStrom);
    // One tick while waiting for the acknowledgement.
    void DoDosierung_Step2();
    // Both return whether the PLC took the command (true in test mode). A
    // step 3 whose command 9 the PLC refused leaves the run ending: the
    // command is sent again at every tick. A step 3 of a run the PLC has not
    // reported finished (the status window's) ends it as aborted.
    bool DoDosierung_Step3();
    // One tick while the PLC still holds a run it was told to end.
    void RetryEnd();
    bool DoDosierung_Cancel();
    // Reactions to the PLC's status.
    void PlcStatusIdle() { Fire(Event::PlcIdle); }
    // A finished status counts once per run and only while the PLC doses (in
    // test mode, where the terminal plays the PLC, while the run waits).
    bool AcceptsFinished() const;
    void PlcFinished() { Fire(Event::Finished); }
    // The PLC image's dosed weight was read anew.
    void WeightRead() { m_dosiert.Read(m_line.SSDB_PLS_SND().Istgewicht_Dosierung()); }
    // What the current (or last) run dosed so far, by the weights read.
    const TvykDosedWeight& Dosiert() const { return m_dosiert; }

    State CurrentState() const { return m_state; }
    bool Active() const { return m_state != State::Idle; }
    bool FbDosierung1() const { return m_state == State::Waiting; }
    bool FbDosierung2() const { return m_state == State::Dosing || m_state == State::Done; }
    // The PLC has not yet taken the end of the last run.
    bool EndeOffen() const { return m_state == State::Ending; }
    // Place of the run set up (0 to 3); meaningful while Active().
    int Lagerort() const { return m_request.lagerort; }
    int FiDosierdatenWait() const { return m_wait; }

    // Called once per run with the dose's values, after its after-run was
    // stored for its place. Its weight is 0 when the line's weight never
    // moved after it took the run.
    std::function<void(const TvykBigBagDosingResult&)> OnFinished;
    // Called when a run ended without being finished (the set-points are reset).
    std::function<void(const QString& reason)> OnAborted;

private:
    using Action = bool (TvykDosingSequence::*)();
    struct Transition {
        std::optional<State> from;  // empty: any state
        Event event;
        Action action;
        std::optional<State> to;         // empty: unchanged
        std::optional<State> toOnError;  // when the action failed
    };
    static const Transition kTransitions[];

    bool Fire(Event event);
    // The reason a run cannot start now: one is active, or the place is not ready.
    std::optional<QString> CheckStart(int lagerort) const;
    std::optional<QString> CheckPlace(int lagerort) const;
    Event ClassifyTick() const;

    bool SendDosierdaten();
    bool WriteCommand1();
    bool AdvanceTestStatus();
    bool CountWait();
    bool ResetAfterTimeout();
    bool NotifyFinished();
    bool AbortLostRun();
    bool ResetThenCommand9();
    bool Command9ThenReset();
    bool WriteCommand9();
    bool WriteCommand7();
    bool ResetCommand();

    bool WriteDosierReset();
    bool WriteCommand(int command);

    // The arguments of the step 1 being fired.
    struct Request {
        int lagerort = 0;
        double sollwert = 0.0;
        double gfUmschaltung = 0.0;
        double nachlauf = 0.0;
        int grobStrom = 0;
        int feinStrom = 0;
    };

    IvykBigBagLine& m_line;
    State m_state = State::Idle;
    int m_wait = 0;
    Request m_request;
    bool m_finishedOnce = false;
    TvykDosedWeight m_dosiert;
};
