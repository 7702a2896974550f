#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class MemIniFile;

// How long after a request without a usable answer the server may still carry
// it out: once more the request's own time-out, counted from when it was sent
// on a clock that never jumps. Until then a record the server does not show
// yet may still arrive.
struct TAntwortFrist {
    std::int64_t GesendetMs = 0;
    std::int64_t WarteMs = 0;

    // A request sent at ANowMs with the configured request time-out.
    static TAntwortFrist Ab(std::int64_t ANowMs);
    // How much of the wait is left at ANowMs; 0 once it is over.
    std::int64_t RestMs(std::int64_t ANowMs) const;
};

// What was sent without a usable answer: it decides how a record the server
// does not show counts.
enum class TAusgangArt {
    // A weighing saved, a whole container controlled: a late arrival would book
    // it twice, so a missing record counts only once the answer window is over.
    Buchend,
    // A weighing marked as controlled: marking it again does no harm, so a
    // missing record or a check that cannot be made counts as not done at once;
    // it never waits for a check or an operator's choice.
    Wiederholbar,
    // A stock posting: the order's state is all the server shows, and a state
    // short of "posted" may still change; only the operator sends it again.
    NurAufWunsch,
};

// What the check on the server found.
enum class TAusgangPruefung {
    Gefunden,
    NichtGefunden,
    Fehlgeschlagen,  // the server could not be asked
};

// Where an open outcome stands after a check.
enum class TAusgangStand {
    Gespeichert,       // the server holds it
    Ausstehend,        // not there, but may still arrive: wait, send nothing
    NichtGespeichert,  // not there, and it can no longer arrive: it may be sent again
    Unbekannt,         // the check failed while it may still arrive: send nothing
    Entscheidung,      // the check cannot tell and waiting is over: the operator chooses
};

// One request whose outcome the terminal does not know: the answer window on
// the steady clock, the wall time it was sent (the steady clock starts anew
// with the program) and the operator's choice to send it again. Saves,
// controls and stock postings each keep one and settle it by the same rules.
class TOffenerAusgang {
public:
    TOffenerAusgang() = default;
    // Sent now: ASteadyMs on the steady clock, AWandZeit on the wall clock.
    static TOffenerAusgang Gesendet(TAusgangArt AArt, std::int64_t ASteadyMs,
                                    const QDateTime& AWandZeit);

    TAusgangArt Art() const { return m_art; }
    const TAntwortFrist& Frist() const { return m_frist; }
    const QDateTime& GesendetUm() const { return m_gesendetUm; }
    std::int64_t RestMs(std::int64_t ANowMs) const { return m_frist.RestMs(ANowMs); }

    // The operator chose to send it again although it may have been carried out.
    bool ErneutFreigegeben() const { return m_freigegeben; }
    void GibErneutFrei() { m_freigegeben = true; }

    TAusgangStand Stand(TAusgangPruefung APruefung, std::int64_t ANowMs) const;

    // In section ASection of the working notes ("GesendetUm" as UTC ISO time
    // with milliseconds, "WarteMs").
    void Schreiben(MemIniFile& AFile, const QString& ASection) const;
    // Read back after a restart: the wait left is what the wall clock says has
    // not passed yet (a clock set back leaves the whole wait). None without a
    // readable send time.
    static std::optional<TOffenerAusgang> Lesen(const MemIniFile& AFile, const QString& ASection,
                                                TAusgangArt AArt, std::int64_t ASteadyNowMs,
                                                const QDateTime& AWandJetzt);

private:
    TAusgangArt m_art = TAusgangArt::Buchend;
    TAntwortFrist m_frist;
    QDateTime m_gesendetUm;
    bool m_freigegeben = false;
};

// The operator texts of an open outcome. AWas says what is open as the object
// of "ob": "die Wiegung gespeichert wurde", "der Lagerbestand für Auftrag 5002
// gebucht wurde".
namespace AusgangTexte {

// "Der Server hat noch nicht geantwortet, ob …. Bitte etwa 12 Sekunden warten …"
QString Ausstehend(const QString& AWas, std::int64_t ARestMs);
// "Es ist unbekannt, ob …: " + AWarum.
QString Unbekannt(const QString& AWas, const QString& AWarum);
// The reason when the server could not be asked.
QString NichtBefragt();
// The operator's choice once the check cannot tell: send it again, knowing it
// may be booked twice (the question is answered Nein by default).
QString FrageErneutSenden(const QString& AWas);
// The operator's give-up of AWas ("Artikel R1001, 12,500 kg, Auftrag PA-5001"),
// answered Nein by default.
QString FrageAufgeben(const QString& AWas);
// "etwa 12 Sekunden": a wait in whole seconds, rounded up, at least one.
QString EtwaSekunden(std::int64_t AMs);

}  // namespace AusgangTexte
