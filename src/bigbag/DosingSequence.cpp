#include "bigbag/DosingSequence.h"

#include "bigbag/PlcNodeIds.h"
#include "foundation/Trace.h"

namespace {

using S = TvykDosingSequence::State;
using E = TvykDosingSequence::Event;

QString Rcv(const char* field) {
    return TvykSSDB_PLS_RCV::NodeId(QString::fromLatin1(field));
}

void Trace(const QString& text) {
    TvykTrace::Main().LogMessage(text);
}

// The after-run that the PLC gets when none was learned yet.
constexpr double kDefaultNachlauf = 0.5;

}  // namespace

// Follows the run's table: state, event, action, next state (none: unchanged).
const TvykDosingSequence::Transition TvykDosingSequence::kTransitions[] = {
    {{}, E::Step1, &TvykDosingSequence::SendDosierdaten, S::Waiting, S::Idle},
    {S::Waiting, E::TickAcknowledged, &TvykDosingSequence::WriteCommand1, S::Dosing, S::Waiting},
    {S::Waiting, E::TickAcknowledgedInTest, &TvykDosingSequence::AdvanceTestStatus, {}, {}},
    {S::Waiting, E::TickWaiting, &TvykDosingSequence::CountWait, {}, {}},
    {S::Waiting, E::TickTimedOut, &TvykDosingSequence::ResetAfterTimeout, S::Idle, {}},
    {S::Dosing, E::Finished, &TvykDosingSequence::NotifyFinished, S::Done, {}},
    {S::Waiting, E::Finished, &TvykDosingSequence::NotifyFinished, {}, {}},  // test mode
    {S::Dosing, E::Step3AfterDosing, &TvykDosingSequence::ResetThenCommand9, S::Idle, S::Ending},
    {S::Done, E::Step3AfterDosing, &TvykDosingSequence::ResetThenCommand9, S::Idle, S::Ending},
    {{}, E::Step3, &TvykDosingSequence::Command9ThenReset, S::Idle, S::Ending},
    // A PLC that refused the end of a run is told again until it takes it.
    {S::Ending, E::TickEnding, &TvykDosingSequence::WriteCommand9, S::Idle, S::Ending},
    {S::Ending, E::PlcIdle, &TvykDosingSequence::ResetCommand, S::Idle, {}},
    {{}, E::Cancel, &TvykDosingSequence::WriteCommand7, {}, {}},
    // A PLC that falls back to idle while it doses (also after a restart) has
    // lost the run: it ends visibly instead of waiting for a finish that never
    // comes.
    {S::Dosing, E::PlcIdle, &TvykDosingSequence::AbortLostRun, S::Idle, {}},
    {{}, E::PlcIdle, &TvykDosingSequence::ResetCommand, {}, {}},
};

bool TvykDosingSequence::Fire(Event event) {
    for (const Transition& t : kTransitions) {
        if (t.event != event || (t.from && *t.from != m_state)) {
            continue;
        }
        // The state changes before the action, as handlers that the action's
        // image changes reach (test mode) may start the next step themselves.
        if (t.to) {
            m_state = *t.to;
        }
        const bool ok = (this->*t.action)();
        if (!ok && t.toOnError) {
            m_state = *t.toOnError;
        }
        return ok;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Operations

TvykFunctionResult TvykDosingSequence::DoDosierung_Step1(int lagerort, double sollwert,
                                                         double gfUmschaltung, double nachlauf,
                                                         int grobStrom, int feinStrom) {
    if (!m_line.Active()) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die BigBag-Anlage ist nicht eingeschaltet."));
    }
    if (const auto error = CheckStart(lagerort)) {
        m_line.DoBigBagLog(TvykLogType::ltFehler, *error);
        return TvykFunctionResult::Failed(*error);
    }
    m_request = {lagerort, sollwert, gfUmschaltung, nachlauf, grobStrom, feinStrom};
    if (!Fire(Event::Step1)) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Dosierdaten konnten nicht an die Anlage übertragen werden. "
                           "Die Dosierung wurde nicht gestartet."));
    }
    return TvykFunctionResult::Ok();
}

void TvykDosingSequence::DoDosierung_Step2() {
    if (m_state != State::Waiting) {
        return;
    }
    const Event tick = ClassifyTick();
    if (tick == Event::TickAcknowledged && !m_dosiert.Taken()) {
        // From here on the line's weight is this run's, once it moves.
        m_dosiert.Take(m_line.SSDB_PLS_SND().Istgewicht_Dosierung());
    }
    Fire(tick);
}

bool TvykDosingSequence::DoDosierung_Step3() {
    const int status = m_line.SSDB_PLS_SND().Status();
    const bool endState = status == 10 || status == 11;
    // Ended from outside (the status window) before the PLC reported it done:
    // whoever waits for the run must learn that it is over.
    const bool unfinished =
        (m_state == State::Waiting || m_state == State::Dosing) && !m_finishedOnce;
    const bool sent = Fire(FbDosierung2() && endState ? Event::Step3AfterDosing : Event::Step3);
    if (unfinished) {
        m_line.DoBigBagLog(TvykLogType::ltFehler, kStep3Text);
        if (OnAborted) {
            OnAborted(kStep3Text);
        }
    }
    return sent;
}

void TvykDosingSequence::RetryEnd() {
    if (m_state == State::Ending) {
        Fire(Event::TickEnding);
    }
}

bool TvykDosingSequence::DoDosierung_Cancel() {
    return Fire(Event::Cancel);
}

bool TvykDosingSequence::AcceptsFinished() const {
    if (m_finishedOnce) {
        return false;
    }
    return m_state == State::Dosing || (m_line.TestModus() && m_state == State::Waiting);
}

std::optional<QString> TvykDosingSequence::CheckStart(int lagerort) const {
    if (EndeOffen()) {
        return QStringLiteral(
                   "Die Anlage hat das Ende der Dosierung von Lagerort %1 noch nicht "
                   "angenommen.")
            .arg(m_request.lagerort);
    }
    if (Active()) {
        // New set-points would reach a PLC that doses with the old ones.
        return QStringLiteral(
                   "Es läuft bereits eine Dosierung von Lagerort %1. Sie muss erst beendet "
                   "werden.")
            .arg(m_request.lagerort);
    }
    return CheckPlace(lagerort);
}

std::optional<QString> TvykDosingSequence::CheckPlace(int lagerort) const {
    const QString prefix = QStringLiteral("DoDosierung_Step1 Lagerort: %1 ").arg(lagerort);
    if (lagerort < 0 || lagerort >= kPlcPlaceCount) {
        return prefix + QStringLiteral("Platz muss zwischen 0 und 3 sein!");
    }
    const TvykLagerort_SND& place = m_line.SSDB_PLS_SND().Lagerort(lagerort);
    if (place.Mirror_ArtikelNr().isEmpty()) {
        return prefix + QStringLiteral("Artikel-Nr ist leer");
    }
    if (place.Mirror_Chargencode().isEmpty()) {
        return prefix + QStringLiteral("Chargencode ist leer");
    }
    if (!m_line.TestModus() && place.Status() != 2) {
        return prefix + QStringLiteral("Status ist nicht OK");
    }
    return std::nullopt;
}

TvykDosingSequence::Event TvykDosingSequence::ClassifyTick() const {
    // A failed command 1 leaves the run waiting with the acknowledgement still
    // set; such retries count against the same limit.
    if (m_line.SSDB_PLS_SND().Dosierdaten_OK() && m_wait < kMaxDosierdatenWait) {
        return m_line.TestModus() ? Event::TickAcknowledgedInTest : Event::TickAcknowledged;
    }
    return m_wait >= kMaxDosierdatenWait ? Event::TickTimedOut : Event::TickWaiting;
}

// ---------------------------------------------------------------------------
// Actions

bool TvykDosingSequence::SendDosierdaten() {
    TvykSSDB_PLS_RCV& rcv = m_line.SSDB_PLS_RCV();
    TvykSSDB_PLS_SND& snd = m_line.SSDB_PLS_SND();
    const Request& r = m_request;
    rcv.Silonummer = r.lagerort + 1;
    rcv.ArtikelNr = snd.Lagerort(r.lagerort).Mirror_ArtikelNr();
    rcv.Grobstrom = r.grobStrom;
    rcv.Feinstrom = r.feinStrom;
    rcv.GF_Umschaltung = r.gfUmschaltung;
    rcv.Nachlauf = r.nachlauf > 0.0 ? r.nachlauf : kDefaultNachlauf;
    rcv.Sollwert = r.sollwert;
    rcv.Command = 0;
    m_wait = 0;
    m_finishedOnce = false;
    m_dosiert.Start();
    snd.SetTara(snd.Bruttogewicht());  // the gross weight before dosing
    if (m_line.TestModus()) {
        // The terminal plays the line, which takes the run at once.
        snd.SetDosierdaten_OK(true);
        m_dosiert.Take(snd.Istgewicht_Dosierung());
        return true;
    }
    const bool ok = vykWriteChain(m_line, {{Rcv("Silonummer"), rcv.Silonummer},
                                           {Rcv("Artikelbezeichnung"), rcv.ArtikelNr},
                                           {Rcv("Sollwert"), rcv.Sollwert},
                                           {Rcv("GF_Umschaltung"), rcv.GF_Umschaltung},
                                           {Rcv("Grobstrom"), rcv.Grobstrom},
                                           {Rcv("Feinstrom"), rcv.Feinstrom},
                                           {Rcv("Nachlauf"), rcv.Nachlauf},
                                           {Rcv("Command"), rcv.Command}});
    Trace(ok ? QStringLiteral("DoDosierung_Step1 -> Write Daten OK")
             : QStringLiteral("DoDosierung_Step1 -> Write Daten NOK"));
    if (!ok) {
        // The PLC may hold part of the new set-points and a stale acknowledgement:
        // take everything back so that nothing doses with them.
        WriteDosierReset();
    }
    return ok;
}

bool TvykDosingSequence::WriteCommand1() {
    Trace(QStringLiteral("DoDosierung_Step2 Write Command 1"));
    if (WriteCommand(1)) {
        return true;
    }
    ++m_wait;  // tried again at the next tick
    return false;
}

bool TvykDosingSequence::AdvanceTestStatus() {
    // The terminal plays the PLC: one status step per tick.
    TvykSSDB_PLS_SND& snd = m_line.SSDB_PLS_SND();
    if (snd.Status() == 0) {
        snd.SetStatus(12);
    } else if (snd.Status() == 12) {
        snd.SetStatus(1);
    }
    return true;
}

bool TvykDosingSequence::CountWait() {
    ++m_wait;
    return true;
}

bool TvykDosingSequence::ResetAfterTimeout() {
    WriteDosierReset();
    const QString& text = m_dosiert.Taken() ? kStartNichtAngenommenText : kDosierdatenTimeoutText;
    m_line.DoBigBagLog(TvykLogType::ltFehler, text);
    if (OnAborted) {
        OnAborted(text);
    }
    return true;
}

bool TvykDosingSequence::AbortLostRun() {
    WriteDosierReset();  // ends with command 0, the answer to status 0
    m_line.DoBigBagLog(TvykLogType::ltFehler, kPlcIdleText);
    if (OnAborted) {
        OnAborted(kPlcIdleText);
    }
    return true;
}

bool TvykDosingSequence::NotifyFinished() {
    TvykSSDB_PLS_RCV& rcv = m_line.SSDB_PLS_RCV();
    if (m_finishedOnce || rcv.Silonummer < 1 || rcv.Silonummer > kPlcPlaceCount) {
        return true;  // reported already, or no run set up
    }
    m_finishedOnce = true;
    const TvykSSDB_PLS_SND& snd = m_line.SSDB_PLS_SND();
    TvykBigBagDosingResult result;
    result.Lagerort = rcv.Silonummer - 1;
    result.Status = snd.Status();
    result.Istgewicht_Dosierung = m_dosiert.Final(snd.Istgewicht_Dosierung());
    result.Bruttogewicht = snd.Bruttogewicht();
    result.Tara = snd.Tara();
    result.Nachlauf = snd.Nachlauf();
    rcv.Lagerort(result.Lagerort).Nachlauf = result.Nachlauf;
    if (OnFinished) {
        OnFinished(result);
    }
    return true;
}

bool TvykDosingSequence::ResetThenCommand9() {
    WriteDosierReset();
    return m_line.TestModus() || WriteCommand(9);
}

bool TvykDosingSequence::Command9ThenReset() {
    const bool sent = m_line.TestModus() || WriteCommand(9);
    WriteDosierReset();  // a failure is traced; the caller learns about the command
    return sent;
}

bool TvykDosingSequence::WriteCommand9() {
    return m_line.TestModus() || WriteCommand(9);
}

bool TvykDosingSequence::WriteCommand7() {
    return m_line.TestModus() || WriteCommand(7);
}

bool TvykDosingSequence::ResetCommand() {
    return m_line.TestModus() || WriteCommand(0);
}

bool TvykDosingSequence::WriteCommand(int command) {
    return m_line.WriteNodeValue(Rcv("Command"), command);
}

bool TvykDosingSequence::WriteDosierReset() {
    TvykSSDB_PLS_RCV& rcv = m_line.SSDB_PLS_RCV();
    rcv.Silonummer = 0;
    rcv.ArtikelNr.clear();
    rcv.Grobstrom = 0;
    rcv.Feinstrom = 0;
    rcv.GF_Umschaltung = 0.0;
    rcv.Nachlauf = 0.0;
    rcv.Sollwert = 0.0;
    rcv.Command = 0;
    if (m_line.TestModus()) {
        m_line.SSDB_PLS_SND().SetStatus(0);
        m_line.SSDB_PLS_SND().SetIstgewicht_Dosierung(0.0);
        return true;
    }
    const bool ok = vykWriteChain(m_line, {{Rcv("Silonummer"), 0},
                                           {Rcv("Artikelbezeichnung"), QString()},
                                           {Rcv("Sollwert"), 0.0},
                                           {Rcv("GF_Umschaltung"), 0.0},
                                           {Rcv("Grobstrom"), 0},
                                           {Rcv("Feinstrom"), 0},
                                           {Rcv("Nachlauf"), 0.0},
                                           {Rcv("Command"), 0}});
    Trace(
        QStringLiteral("DoDosierung_Step2 FSSDB_PLS_SND.Dosierdaten_OK -> FALSE -> Write Reset ") +
        (ok ? QStringLiteral("OK") : QStringLiteral("NOK")));
    return ok;
}
