/*
 * Takes a weighing from the operator's confirm to the server and on to label, order state and
 * stock posting, and keeps track of sends whose outcome is unknown. CreateData has to build the
 * lists first; SpeichernWiegung then describes the attempt, sends it and hands a stored one to
 * NachDemSpeichern. If the answer is lost, the attempt stays in m_offenerVersuch and in the notes
 * and holds back further saves until it is found, counts as not stored or the operator decides. An
 * unfinished posting waits likewise in m_offeneBuchung and is retried before the next save.
 * LiesOffeneAusgaenge brings both back after a restart.
 */
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "core/Lagerbestaende.h"
#include "core/LbsListe.h"
#include "core/MerkInfos.h"
#include "core/OffenerAusgang.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/GermanLocale.h"
#include "foundation/MathFunctions.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

#include <algorithm>
#include <chrono>
#include <exception>

// The production-data lists of the module. Members go in reverse order of
// declaration, which is the order the module's destruction gives them: the
// storage-place stock list first, the order list last.
class TKalvioModulLists {
public:
    std::unique_ptr<TvykPaKopfListe> PaKopfListe;
    std::unique_ptr<TvykPaPosDetailListe> PaPosDetailListe;
    std::unique_ptr<TvykPaPosListe> PaPosListe;
    std::unique_ptr<TvykLbsListe> LbsListe;
    std::unique_ptr<TvykLagerbestaende> Lagerbestaende;
};

// The list class is defined in this source file, so the delete has to be compiled here too, where
// the type is complete. Elsewhere the smart pointer with this deleter can work with the class name
// alone.
void TKalvioModulListsDeleter::operator()(TKalvioModulLists* lists) const {
    delete lists;
}

namespace {

const QString kKeineDaten = QStringLiteral("Die Produktionsdaten sind nicht geladen.");
// An order whose state has reached this value counts as posted: OffeneBuchungNachholen then drops
// the outstanding posting instead of sending it.
constexpr int kStatusGebucht = TKalvioModul::kPakStatusGebucht;
const QString kWiegungGespeichert = QStringLiteral("die Wiegung gespeichert wurde");

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The server's reason after a list command failed, for the operator.
QString WithReason(const QString& text, const TAppServerDataList& list) {
    // The reason goes on a line of its own. Without a recorded error the text comes back
    // unchanged, so callers can wrap a message without checking first.
    return list.LastError().isEmpty() ? text : text + QStringLiteral("\n") + list.LastErrorText();
}

// A save whose command never reached the server.
QString KeineVerbindungBeimSpeichern(const TAppServerDataList& list) {
    return KontrollRules::MsgKeineVerbindung(
        QStringLiteral("Die Wiegung wurde nicht gespeichert; bitte erneut bestätigen"),
        list.LastErrorText());
}

// A text field of the table's current row; empty without one.
QString CurrentText(TvykMemTable* table, const QString& field) {
    // FieldByName is reached only with an open table, a current row and an existing column; RecNo
    // 0 stands for no current row. Callers therefore can't tell a missing column from an empty
    // value.
    if (table == nullptr || !table->Active() || table->RecNo() == 0 ||
        table->FindField(field) < 0) {
        return QString();
    }
    return table->FieldByName(field).AsString();
}

}  // namespace

// Null until CreateData has run. The module keeps ownership, so callers must not delete the list;
// the other list accessors below follow the same rule.
TvykPaKopfListe* TKalvioModul::PaKopfListe() const {
    return m_lists ? m_lists->PaKopfListe.get() : nullptr;
}

TvykPaPosListe* TKalvioModul::PaPosListe() const {
    return m_lists ? m_lists->PaPosListe.get() : nullptr;
}

TvykPaPosDetailListe* TKalvioModul::PaPosDetailListe() const {
    return m_lists ? m_lists->PaPosDetailListe.get() : nullptr;
}

TvykLbsListe* TKalvioModul::LbsListe() const {
    return m_lists ? m_lists->LbsListe.get() : nullptr;
}

TvykLagerbestaende* TKalvioModul::Lagerbestaende() const {
    return m_lists ? m_lists->Lagerbestaende.get() : nullptr;
}

// Big-bag weighing gets an empty restriction; the other view modes limit the stock list to the
// three configured storage ids.
QString TKalvioModul::LbsRestriction(const TConfig& config) {
    if (config.ViewModus() == TViewModus::vmBigBagWiegung) {
        return QString();
    }
    return TvykLbsListe::MakeRestrictionZusatz({config.LoIdNrA, config.LoIdNrB, config.LoIdNrC});
}

void TKalvioModul::CreateData() {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.CreateData"));
    if (m_lists) {
        // The views hold the lists; making new ones would pull them away.
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul.CreateData: lists exist already"));
        return;
    }
    // Lives until the end of the function, so LoadEtiketten and FillWorkFlowTable also run inside
    // the initializing scope, not just the making of the lists.
    TInitializingScope initializing(*this);
    const TConfig& config = *m_config;
    // The set is built in a local holder first. If one of the constructors throws, m_lists stays
    // null and the accessors never hand out a half-filled set.
    std::unique_ptr<TKalvioModulLists, TKalvioModulListsDeleter> lists(new TKalvioModulLists);
    lists->PaKopfListe = std::make_unique<TvykPaKopfListe>(
        nullptr, config.XmlServer, config.Mandant, config.WaagenName, config.Bereich, m_userId);
    lists->PaPosListe = std::make_unique<TvykPaPosListe>(nullptr, config.XmlServer, config.Mandant,
                                                         config.WaagenName, config.Bereich,
                                                         m_userId, config.LoIdNrAbgang);
    lists->PaPosDetailListe = std::make_unique<TvykPaPosDetailListe>(
        nullptr, config.XmlServer, config.Mandant, config.WaagenName, m_userId);
    lists->LbsListe = std::make_unique<TvykLbsListe>(nullptr, config.XmlServer, config.Mandant,
                                                     config.WaagenName, LbsRestriction(config),
                                                     m_userId, config.LoIdNrB, config.LoIdNrC);
    lists->Lagerbestaende = std::make_unique<TvykLagerbestaende>(
        nullptr, config.XmlServer, config.Mandant, config.WaagenName, m_userId);
    // From here on the accessors return the lists. The two calls after it run with the complete
    // set in place, so keep them behind the move.
    m_lists = std::move(lists);
    LoadEtiketten(true);
    FillWorkFlowTable();
}

// ---------------------------------------------------------------------------
// Saving, control, posting

TSpeichernWiegungResult TKalvioModul::SpeichernWiegung(double AGewicht, double ATara,
                                                       double AKorrektur) {
    if (!m_lists) {
        TSpeichernWiegungResult result;
        result.Info = kKeineDaten;
        return result;
    }
    // Without an explicit charge, the one selected in the storage list at this moment is used. The
    // ids are copied into the TWiegungsCharge, so a later change of selection does not touch this
    // save.
    const TvykLbsListe& lbs = *m_lists->LbsListe;
    return SpeichernWiegung(AGewicht, ATara, AKorrektur,
                            TWiegungsCharge{lbs.LzrIdNr(), lbs.LbsIdNr(), lbs.LpIdNr()});
}

// Sends at most one save per call. The steps depend on their order: catch up an outstanding
// posting, require a position, settle an earlier open attempt, remember the known weighings, send,
// and then sort the answer into stored, not sent, not carried out or open.
TSpeichernWiegungResult TKalvioModul::SpeichernWiegung(double AGewicht, double ATara,
                                                       double AKorrektur,
                                                       const TWiegungsCharge& ACharge) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.SpeichernWiegung"));
    TSpeichernWiegungResult result;
    if (!m_lists) {
        result.Info = kKeineDaten;
        return result;
    }
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;

    if (m_offeneBuchung) {
        OffeneBuchungNachholen();  // what is still open is said with this weighing's result
    }
    // Id 0 means that no position is selected. This is tested before the attempt is built, so such
    // a confirm leaves neither a save on the server nor an open attempt in the notes.
    if (pos.PapIdNr() == 0) {
        result.Info = QStringLiteral(
            "Die Wiegung konnte nicht gespeichert werden: keine Position "
            "gewählt.");
        return result;
    }
    TSpeicherVersuch versuch = NeuerVersuch(AGewicht, ACharge);
    if (m_offenerVersuch) {
        // An earlier save may be stored: nothing is sent before that is known.
        if (std::optional<TSpeichernWiegungResult> antwort = VorDemSenden(versuch)) {
            return *antwort;
        }
    } else {
        // The position's records before the save: an attempt without a usable
        // answer is recognised against them.
        if (!details.Load(versuch.PakIdNr)) {
            if (details.LastNotSent()) {
                result.Info = KeineVerbindungBeimSpeichern(details);
                return result;
            }
            result.Info = WithReason(QStringLiteral("Die Wiegung wurde nicht gespeichert: die "
                                                    "bisherigen Wiegungen des Auftrags konnten "
                                                    "nicht geladen werden."),
                                     details);
            return result;
        }
        // Has to be taken before the send. Ids read afterwards could already contain the new
        // weighing, and it would then pass for an old one when the open save is looked up.
        versuch.VorherIds = TSpeicherVersuch::IdsDerPosition(*details.dsPapdA(), versuch.PapIdNr);
    }

    // Stamped just before the send, so the waiting time covers the whole call. The steady reading
    // serves the measuring of that time, the wall clock the send time shown to the operator.
    versuch.Ausgang =
        TOffenerAusgang::Gesendet(TAusgangArt::Buchend, SteadyMs(), m_environment.Clock());
    int papdIdNr = 0;
    // On success papdIdNr carries the id of the new weighing. A failure is final only if the list
    // reports the command as not sent or not carried out; any other failure may have stored the
    // weighing and must not simply be sent again.
    if (pos.SpeichernWiegung(AGewicht, ATara, AKorrektur, ACharge.LzrIdNr, ACharge.LbsIdNr,
                             ACharge.LpIdNr, m_config->Mandant, papdIdNr)) {
        return NachDemSpeichern(versuch, papdIdNr, false);
    }
    if (pos.LastNotSent()) {
        result.Info = KeineVerbindungBeimSpeichern(pos);  // nothing is open: confirm again
        return result;
    }
    if (pos.LastNotCarriedOut()) {
        result.Info =
            WithReason(QStringLiteral("Die Wiegung konnte nicht gespeichert werden."), pos);
        return result;
    }
    TvykTrace::Main().LogWarning(QStringLiteral("TKalvioModul.SpeichernWiegung: outcome open: ") +
                                 pos.LastError());
    // Noted before the server is asked again: if the program ends during that check, the next
    // start still finds the attempt in the notes.
    SetzeOffenenVersuch(versuch);
    // Stored before the answer was lost, it shows at once; otherwise it stays
    // open until the server shows it or may no longer store it.
    return OffeneSpeicherungPruefen();
}

// Takes a snapshot of what the later steps need. The selection in the lists may have moved on, or
// the program may have been restarted, before the outcome is known, so NachDemSpeichern works from
// these values and not from the current rows. Needs m_lists, which the caller has checked.
TSpeicherVersuch TKalvioModul::NeuerVersuch(double AGewicht, const TWiegungsCharge& ACharge) const {
    const TvykPaKopfListe& kopf = *m_lists->PaKopfListe;
    const TvykPaPosListe& pos = *m_lists->PaPosListe;
    TSpeicherVersuch versuch;
    versuch.PakIdNr = kopf.PakIdNr();
    versuch.PapIdNr = pos.PapIdNr();
    versuch.LzrIdNr = ACharge.LzrIdNr;
    versuch.LbsIdNr = ACharge.LbsIdNr;
    versuch.LpIdNr = ACharge.LpIdNr;
    // The quantity is kept rounded for later comparison, while the weighing state in the next line
    // is worked out from the unrounded weight.
    versuch.Menge = TvykMathFunctions::Round(AGewicht, 4);
    versuch.Status = pos.Wiegestatus(AGewicht);
    versuch.ArtikelNr = pos.ArtikelNr();
    versuch.Einheit = pos.ArtikelEinh();
    versuch.PakNr = CurrentText(kopf.dsPak(), PakColumns::pak_nr);
    versuch.OhneKontrolle = kopf.OhneKontrolle();
    versuch.WiegungA = kopf.WiegungA();
    // True only for the exact value "H". Without a current order row the text is empty and the
    // flag false. It travels with the attempt and is later handed to Lagerbuchen.
    versuch.Zugang = CurrentText(kopf.dsPak(), PakColumns::art_status) == QLatin1String("H");
    return versuch;
}

// A steady clock does not jump when the system time is set, so waiting times stay right. Only
// differences between two readings mean anything. The environment may supply its own clock, which
// then replaces the standard one throughout.
std::int64_t TKalvioModul::SteadyMs() const {
    if (m_environment.SteadyClockMs) {
        return m_environment.SteadyClockMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Changes the member and the notes together, so that a restart finds the same state. Clear or set
// an open attempt through here; assigning the member alone would let a settled save come back at
// the next start.
void TKalvioModul::SetzeOffenenVersuch(const std::optional<TSpeicherVersuch>& AVersuch) {
    m_offenerVersuch = AVersuch;
    // A failed write is traced by the notes; the check then only lasts this run.
    if (AVersuch) {
        m_merkInfos->WriteOffeneSpeicherung(*AVersuch);
    } else {
        m_merkInfos->ClearOffeneSpeicherung();
    }
}

// Restores what the last run left open: a save, a control, a posting and the orders whose posting
// went unanswered. It asks the server nothing; the checks come later, when the operator saves or
// an open outcome is looked up.
void TKalvioModul::LiesOffeneAusgaenge() {
    const std::int64_t jetztMs = SteadyMs();
    const QDateTime jetzt = m_environment.Clock();
    // Assigned directly and not through SetzeOffenenVersuch, because the value comes from the
    // notes and needs no writing back.
    m_offenerVersuch = m_merkInfos->ReadOffeneSpeicherung(jetztMs, jetzt);
    if (m_offenerVersuch) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul: a save of the last run is open: %1, sent %2")
                .arg(m_offenerVersuch->Beschreibung(),
                     m_offenerVersuch->Ausgang.GesendetUm().toString(Qt::ISODate)));
    } else if (m_merkInfos->OffeneSpeicherungUnlesbar(jetztMs, jetzt)) {
        // Never dropped in silence: the order list warns about it.
        const QString text = QStringLiteral(
            "Eine Wiegung des letzten Laufs, deren Speicherung offen war, ist in den "
            "Arbeitsnotizen nicht lesbar. Bitte die Wiegungen der letzten Aufträge prüfen.");
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul: ") + text);
        // The warning is added before the unreadable entry is cleared. If the program stops in
        // between, the notes hold both rather than neither.
        m_merkInfos->AddAufgegeben(text);
        m_merkInfos->ClearOffeneSpeicherung();
    }
    LiesOffeneKontrolle(jetztMs, jetzt);
    TOffeneBuchung buchung;
    if (m_merkInfos->ReadOffeneBuchung(buchung.PakIdNr, buchung.Zugang)) {
        m_offeneBuchung = buchung;
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul: the posting of order %1 of the last run is outstanding")
                .arg(buchung.PakIdNr));
    }
    // The notes supply just the order ids here, so each entry gets the present time as its send
    // time. With NurAufWunsch the posting goes out again only when the operator asks for it, as
    // OffeneBuchungNachholen shows.
    for (const int pakIdNr : m_merkInfos->ReadUngewisseBuchungen()) {
        m_ungewisseBuchungen.insert(
            pakIdNr, TOffenerAusgang::Gesendet(TAusgangArt::NurAufWunsch, jetztMs, jetzt));
    }
}

// The counterpart of SetzeOffenenVersuch for the stock posting: member and notes change together,
// and an empty optional removes both.
void TKalvioModul::SetzeOffeneBuchung(const std::optional<TOffeneBuchung>& ABuchung) {
    m_offeneBuchung = ABuchung;
    // A failed write is traced by the notes; the posting then only waits in this run.
    if (ABuchung) {
        m_merkInfos->WriteOffeneBuchung(ABuchung->PakIdNr, ABuchung->Zugang);
    } else {
        m_merkInfos->ClearOffeneBuchung();
    }
}

QString TKalvioModul::OffeneSpeicherungBeschreibung() const {
    return m_offenerVersuch ? m_offenerVersuch->Beschreibung() : QString();
}

// Reloads the order's weighings and judges the open attempt from what was found and the time
// passed since the send. It changes neither the attempt nor the notes; acting on the state is left
// to the caller. Needs an open attempt and the lists, which the callers ensure.
TKalvioModul::TVersuchStand TKalvioModul::PruefeOffenenVersuch() {
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;
    TVersuchStand stand;
    // Starts as failed, so a load that did not work can never be read as "not found". That
    // difference matters: not found may lead to a new send, a failed check may not.
    TAusgangPruefung pruefung = TAusgangPruefung::Fehlgeschlagen;
    if (!details.Load(m_offenerVersuch->PakIdNr)) {
        TvykTrace::Main().LogError(
            QStringLiteral("TKalvioModul: the open save cannot be checked: ") +
            details.LastError());
    } else {
        // Id 0 stands for no match, so only a positive id counts as found.
        stand.PapdIdNr = m_offenerVersuch->FindeWiegung(*details.dsPapdA()).value_or(0);
        pruefung =
            stand.PapdIdNr > 0 ? TAusgangPruefung::Gefunden : TAusgangPruefung::NichtGefunden;
    }
    stand.Stand = m_offenerVersuch->Ausgang.Stand(pruefung, SteadyMs());
    // The operator's release turns only an undecided state into not stored. If the check finds the
    // weighing after all, the state stays Gespeichert and it is not sent a second time.
    if (stand.Stand == TAusgangStand::Entscheidung &&
        m_offenerVersuch->Ausgang.ErneutFreigegeben()) {
        stand.Stand = TAusgangStand::NichtGespeichert;  // the operator chose to send it again
    }
    return stand;
}

// More than a query: a weighing that is found gets completed with label and posting, and one that
// was not stored is taken off the record. With nothing open or no lists, the default result comes
// back.
TSpeichernWiegungResult TKalvioModul::OffeneSpeicherungPruefen() {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.OffeneSpeicherungPruefen"));
    TSpeichernWiegungResult result;
    if (!m_offenerVersuch || !m_lists) {
        return result;
    }
    const TVersuchStand stand = PruefeOffenenVersuch();
    switch (stand.Stand) {
        case TAusgangStand::Gespeichert:
            return OffenenVersuchAbschliessen(stand.PapdIdNr);
        case TAusgangStand::Ausstehend:
            return WartenResult();
        case TAusgangStand::Unbekannt:
            return UngewissResult();
        case TAusgangStand::Entscheidung:
            return EntscheidungResult();
        case TAusgangStand::NichtGespeichert:
            break;
    }
    result.Info =
        m_offenerVersuch->Ausgang.ErneutFreigegeben()
            ? QStringLiteral("Die Wiegung (%1) wird mit der nächsten Bestätigung erneut gesendet.")
                  .arg(m_offenerVersuch->Beschreibung())
            : QStringLiteral(
                  "Die Wiegung (%1) ist nicht gespeichert worden und muss neu "
                  "gewogen werden.")
                  .arg(m_offenerVersuch->Beschreibung());
    // A released attempt has to stay on record, since the next confirm goes through VorDemSenden
    // and takes the known ids from it. Without a release the matter ends here and the goods are
    // weighed anew.
    if (!m_offenerVersuch->Ausgang.ErneutFreigegeben()) {
        SetzeOffenenVersuch(std::nullopt);
    }
    return result;
}

// Drops only the module's own record; the server is told nothing and may hold the weighing. That
// is why the text asks for the order's weighings to be checked.
void TKalvioModul::OffeneSpeicherungAufgeben(bool AHinweisNotieren) {
    if (!m_offenerVersuch) {
        return;
    }
    const QString text =
        QStringLiteral(
            "Die Speicherung der Wiegung (%1), gesendet am %2, wurde aufgegeben; "
            "ob der Server sie gespeichert hat, ist unbekannt. Bitte die "
            "Wiegungen des Auftrags prüfen.")
            .arg(m_offenerVersuch->Beschreibung(),
                 vykGermanLocale().toString(m_offenerVersuch->Ausgang.GesendetUm().toLocalTime(),
                                            QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    TvykTrace::Main().LogWarning(QStringLiteral("TKalvioModul: the operator gave up an open "
                                                "save: ") +
                                 text);
    if (AHinweisNotieren) {
        m_merkInfos->AddAufgegeben(text);
    }
    SetzeOffenenVersuch(std::nullopt);
}

// Sends nothing itself. It marks the attempt as released, and the next confirm of the same
// position then gets past VorDemSenden, provided the check still does not find the weighing.
void TKalvioModul::OffeneSpeicherungErneutSenden() {
    if (!m_offenerVersuch) {
        return;
    }
    TvykTrace::Main().LogWarning(
        QStringLiteral("TKalvioModul: the operator sends an unchecked save again: ") +
        m_offenerVersuch->Beschreibung());
    m_offenerVersuch->Ausgang.GibErneutFrei();
}

// Settles the open attempt before a new one may go out. An empty optional is the only permission
// to send, and it is given only when the earlier save counts as not stored and the new weighing is
// for the same position. In the other cases the result says why nothing was sent.
std::optional<TSpeichernWiegungResult> TKalvioModul::VorDemSenden(TSpeicherVersuch& ANeu) {
    // A copy, because branches below clear m_offenerVersuch and still need its text, ids and
    // release mark.
    const TSpeicherVersuch offen = *m_offenerVersuch;
    const bool wiederholung = offen.GleichePosition(ANeu);
    const QString vorige = offen.Beschreibung();
    TSpeichernWiegungResult abgelehnt;
    const TVersuchStand stand = PruefeOffenenVersuch();
    switch (stand.Stand) {
        case TAusgangStand::Unbekannt:
            if (wiederholung) {
                return UngewissResult();
            }
            abgelehnt.NichtPruefbar = true;
            abgelehnt.Info = WithReason(
                QStringLiteral("Diese Wiegung wurde nicht gespeichert: Es ist noch unbekannt, ob "
                               "die vorige Wiegung (%1) gespeichert wurde, der Server konnte nicht "
                               "befragt werden. Bitte später erneut bestätigen.")
                    .arg(vorige),
                *m_lists->PaPosDetailListe);
            return abgelehnt;
        case TAusgangStand::Entscheidung:
            if (wiederholung) {
                return EntscheidungResult();
            }
            abgelehnt = EntscheidungResult();
            // The outcome of the earlier weighing is unknown, but this one was certainly not sent,
            // so its status has to say not stored. The question and the need to decide are kept
            // from EntscheidungResult.
            abgelehnt.Status = TWiegungSpeicherStatus::wssNichtGespeichert;
            abgelehnt.Info = QStringLiteral("Diese Wiegung wurde nicht gespeichert: ") +
                             abgelehnt.Info +
                             QStringLiteral(
                                 "\nGespeichert wird erst wieder, wenn die vorige "
                                 "Wiegung erneut gesendet oder aufgegeben ist.");
            return abgelehnt;
        case TAusgangStand::Ausstehend:
            if (wiederholung) {
                return WartenResult();
            }
            abgelehnt.Info =
                QStringLiteral(
                    "Diese Wiegung wurde nicht gespeichert: Der Server hat noch nicht "
                    "geantwortet, ob die vorige Wiegung (%1) gespeichert wurde. Bitte %2 "
                    "warten und dann erneut bestätigen.")
                    .arg(vorige, AusgangTexte::EtwaSekunden(offen.RestWarteMs(SteadyMs())));
            return abgelehnt;
        case TAusgangStand::NichtGespeichert:
            TvykTrace::Main().LogWarning(
                QStringLiteral("TKalvioModul.SpeichernWiegung: open save not stored"));
            if (wiederholung) {
                SetzeOffenenVersuch(std::nullopt);
                // The ids from before the first send stay the basis. If a record of that first
                // send turns up later, it still counts as new and can be recognised.
                ANeu.VorherIds = offen.VorherIds;
                return std::nullopt;
            }
            if (offen.Ausgang.ErneutFreigegeben()) {
                // Chosen to be sent again, but another weighing came: it stays on
                // record for the order list, as nobody knows whether it is stored.
                OffeneSpeicherungAufgeben();
            } else {
                SetzeOffenenVersuch(std::nullopt);
            }
            abgelehnt.Info = QStringLiteral(
                                 "Die vorige Wiegung (%1) ist nicht gespeichert worden und muss "
                                 "neu gewogen werden.\nDiese Wiegung wurde noch nicht "
                                 "gespeichert; bitte erneut bestätigen.")
                                 .arg(vorige);
            return abgelehnt;
        case TAusgangStand::Gespeichert:
            break;
    }
    // Reached only for Gespeichert, as the other states return inside the switch. Completing the
    // earlier weighing comes first, so its label and posting are done whatever becomes of the new
    // one.
    const TSpeichernWiegungResult frueher = OffenenVersuchAbschliessen(stand.PapdIdNr);
    // Example: 25.5 was sent and the answer was lost. If the operator confirms 25.5 for the same
    // position again, the earlier result is the answer and nothing is stored twice. If 10 is
    // confirmed instead, it is refused with a message, because the position already holds the
    // 25.5.
    if (wiederholung && offen.GleicheMenge(ANeu)) {
        return frueher;  // the operator's repeated confirm of that very weighing
    }
    abgelehnt.Info =
        QStringLiteral("Die vorige Wiegung (%1) ist doch gespeichert worden.").arg(vorige);
    // Trouble with the label or posting of the earlier weighing came up just now, inside this
    // call, and would otherwise go unseen.
    if (!frueher.Success() && !frueher.Info.isEmpty()) {
        abgelehnt.Info += QLatin1Char(' ') + frueher.Info;
    }
    abgelehnt.Info += wiederholung
                          ? QStringLiteral(
                                "\nDiese Wiegung (%1) wurde deshalb nicht gespeichert; fehlt noch "
                                "Menge, bitte die Position neu scannen.")
                                .arg(ANeu.Beschreibung())
                          : QStringLiteral(
                                "\nDiese Wiegung wurde noch nicht gespeichert; bitte erneut "
                                "bestätigen.");
    return abgelehnt;
}

TSpeichernWiegungResult TKalvioModul::OffenenVersuchAbschliessen(int papdIdNr) {
    // Copied before the record is cleared, since clearing empties the member. Clearing comes
    // before the follow-up steps, so a failing label or posting cannot make the save look open
    // again.
    const TSpeicherVersuch versuch = *m_offenerVersuch;
    SetzeOffenenVersuch(std::nullopt);
    TvykTrace::Main().LogMessage(
        QStringLiteral("TKalvioModul.SpeichernWiegung: open save found as %1").arg(papdIdNr));
    // The flag is true because PruefeOffenenVersuch has just loaded the details of this order.
    return NachDemSpeichern(versuch, papdIdNr, true);
}

// For a check that could not be made. NichtPruefbar sets it apart from WartenResult, where the
// server answered but time remains. The reason is read from the detail list's last error, so call
// this right after PruefeOffenenVersuch.
TSpeichernWiegungResult TKalvioModul::UngewissResult() const {
    TSpeichernWiegungResult result;
    result.Status = TWiegungSpeicherStatus::wssUngewiss;
    result.NichtPruefbar = true;
    result.Info = WithReason(
        AusgangTexte::Unbekannt(kWiegungGespeichert, AusgangTexte::NichtBefragt()) +
            QStringLiteral(" Gespeichert werden kann erst wieder, wenn das geklärt ist; bitte "
                           "später erneut bestätigen."),
        *m_lists->PaPosDetailListe);
    return result;
}

TSpeichernWiegungResult TKalvioModul::WartenResult() const {
    // The transport's reason (time-out, connection cut) is in the trace; the
    // operator needs to know what to do.
    TSpeichernWiegungResult result;
    result.Status = TWiegungSpeicherStatus::wssUngewiss;
    result.Info =
        AusgangTexte::Ausstehend(kWiegungGespeichert, m_offenerVersuch->RestWarteMs(SteadyMs()));
    return result;
}

// For an attempt that waiting no longer settles. The attempt stays open;
// OffeneSpeicherungErneutSenden or OffeneSpeicherungAufgeben carries out the operator's choice.
TSpeichernWiegungResult TKalvioModul::EntscheidungResult() const {
    TSpeichernWiegungResult result;
    result.Status = TWiegungSpeicherStatus::wssUngewiss;
    result.NichtPruefbar = true;
    result.MussEntscheiden = true;
    const QString was =
        QStringLiteral("die Wiegung (%1) gespeichert wurde").arg(m_offenerVersuch->Beschreibung());
    result.Info = WithReason(AusgangTexte::Unbekannt(was, AusgangTexte::NichtBefragt()),
                             *m_lists->PaPosDetailListe);
    result.Frage = AusgangTexte::FrageErneutSenden(was);
    return result;
}

// The common end of a save, whether answered at once or found later. The weighing is stored by
// now, so a failure below may change the status to a label or posting error but must never report
// it as not stored, or the operator would weigh again.
TSpeichernWiegungResult TKalvioModul::NachDemSpeichern(const TSpeicherVersuch& versuch,
                                                       int papdIdNr, bool detailsGeladen) {
    TSpeichernWiegungResult result;
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;
    const int pakIdNr = versuch.PakIdNr;
    result.Status = TWiegungSpeicherStatus::wssGespeichert;
    result.PapdIdNr = papdIdNr;
    if (detailsGeladen) {
        // Found among the weighings: the list shows what the server holds.
        pos.MarkiereGespeichert(versuch.PapIdNr, versuch.MengeDerPosition(*details.dsPapdA()),
                                versuch.Status);
    } else {
        details.SpeichernToPapdBC(pakIdNr);
    }
    TvykTrace::Main().LogMessage(
        QStringLiteral("TKalvioModul.SpeichernWiegung PaIdNr %1 OhneKontrolle:%2")
            .arg(pakIdNr)
            .arg(BoolText(versuch.OhneKontrolle)));

    if (versuch.OhneKontrolle) {
        TvykTrace::Main().LogMessage(QStringLiteral("TKalvioModul.SpeichernWiegung KEIN Druck"));
    } else {
        // Both ids are remembered before printing, so they are there for a reprint even when the
        // print fails.
        m_lastPakIdNr = pakIdNr;
        // A failed write of the notes is traced; it only costs the reprint after a restart.
        SetLastPapdIdNr(papdIdNr);
        TvykTrace::Main().LogMessage(QStringLiteral("TKalvioModul.SpeichernWiegung DRUCK"));
        const TvykFunctionResult printed = DruckWiegeEtikett(m_lastPakIdNr, papdIdNr);
        if (!printed.Success) {
            result.Status = TWiegungSpeicherStatus::wssEtikettFehler;
            result.Info = QStringLiteral(
                              "Die Wiegung ist gespeichert, das Etikett konnte aber nicht "
                              "gedruckt werden: ") +
                          printed.Info;
        }
    }

    int pakStatus = 0;
    result.PakStatusGelesen = pos.SpeichernKopfStatus(pakIdNr, pakStatus);
    if (result.PakStatusGelesen) {
        result.PakStatus = pakStatus;
    }
    // Only orders without control, and not marked WiegungA, have their stock posted from here. The
    // others are finished, apart from the reminder of a posting that is still open.
    if (!versuch.OhneKontrolle || versuch.WiegungA) {
        return MitOffenerBuchung(result);
    }
    // OhneKontrolle holds from here on, so no label was printed and the posting errors below
    // cannot overwrite a label error.
    const TOffeneBuchung buchung{pakIdNr, versuch.Zugang};
    if (!result.PakStatusGelesen) {
        // Without the state nobody knows whether the stock is due: the posting
        // stays outstanding and the operator is told.
        SetzeOffeneBuchung(buchung);
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = WithReason(QStringLiteral("Die Wiegung ist gespeichert, aber der "
                                                "Auftragsstatus konnte nicht gelesen werden; der "
                                                "Lagerbestand wurde nicht gebucht."),
                                 pos);
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul.SpeichernWiegung: ") + result.Info);
        return result;
    }
    // State 1 means that the order is not complete, and a later weighing will start the posting.
    // From state 2 on the automatic control runs now.
    if (result.PakStatus > 1) {
        AutomaticKontrolle(buchung, result);
    }
    return MitOffenerBuchung(result);
}

// Changes only a result that counts as success, so an earlier error text is kept. The open posting
// may belong to another order than the weighing just saved, which is why the text names the order.
TSpeichernWiegungResult TKalvioModul::MitOffenerBuchung(TSpeichernWiegungResult result) const {
    if (m_offeneBuchung && result.Success()) {
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info =
            OffeneBuchungUngewiss()
                ? QStringLiteral("Die Wiegung ist gespeichert. ") +
                      KontrollRules::MsgBuchungUngewiss(m_offeneBuchung->PakIdNr, QString())
                : QStringLiteral(
                      "Die Wiegung ist gespeichert. Die Buchung des Lagerbestands "
                      "für Auftrag %1 ist aber weiter offen.")
                      .arg(m_offeneBuchung->PakIdNr);
    }
    return result;
}

TSpeichernWiegungResult TKalvioModul::OffeneBuchungNachholen(bool AWiederholen) {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.OffeneBuchungNachholen"));
    TSpeichernWiegungResult result;
    // Here this status means that nothing is left to complain about; the call itself saves no
    // weighing. It is also the answer when no posting is open.
    result.Status = TWiegungSpeicherStatus::wssGespeichert;
    if (!m_offeneBuchung || !m_lists) {
        return result;
    }
    // A copy, as SetzeOffeneBuchung may empty the member while the order id and direction are
    // still needed.
    const TOffeneBuchung buchung = *m_offeneBuchung;
    if (LagerbuchungUngewiss(buchung.PakIdNr)) {
        // Sent before without an answer: the state is read first, and only the
        // operator's choice sends it again (also when the state cannot be read).
        const std::optional<TKontrollResult> vorher = VorDerBuchung(buchung.PakIdNr, AWiederholen);
        if (vorher && vorher->Success()) {
            SetzeOffeneBuchung(std::nullopt);
            result.PakStatusGelesen = true;
            result.PakStatus = vorher->PakStatus;
        } else if (vorher) {
            result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
            result.Info = vorher->Info;
            result.PakStatus = vorher->PakStatus;
            // State 0 stands for a state that was not read, so it must not be passed on as a real
            // one.
            result.PakStatusGelesen = vorher->PakStatus != 0;
        } else {
            AutomaticKontrolle(buchung, result);
        }
        return result;
    }
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    int status = 0;
    if (!pos.SpeichernKopfStatus(buchung.PakIdNr, status)) {
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = WithReason(QStringLiteral("Der Auftragsstatus konnte nicht gelesen "
                                                "werden; der Lagerbestand wurde nicht "
                                                "gebucht."),
                                 pos);
        return result;
    }
    result.PakStatusGelesen = true;
    result.PakStatus = status;
    // Example: state 1 removes the entry without posting, and state 2 goes on to
    // AutomaticKontrolle as long as it is below kStatusGebucht. Posting an order at or above that
    // value would book its stock twice.
    if (status <= 1 || status >= kStatusGebucht) {
        // Not complete yet (its last weighing posts it) or posted already.
        SetzeOffeneBuchung(std::nullopt);
        return result;
    }
    AutomaticKontrolle(buchung, result);
    return result;
}

// Confirms the weighings of the order one by one and then posts the stock. Returns true only when
// the posting was carried out; on each failure the posting is put on record as outstanding and the
// result carries the reason.
bool TKalvioModul::AutomaticKontrolle(const TOffeneBuchung& buchung,
                                      TSpeichernWiegungResult& result) {
    const int pakIdNr = buchung.PakIdNr;
    // AUngewiss: the posting was sent, and whether it was carried out is unknown.
    const auto fail = [this, &result, &buchung](const QString& text, bool AUngewiss = false) {
        // A posting sent without an answer stays unknown (Lagerbuchen noted it)
        // until the state shows it or the operator sends it again.
        SetzeOffeneBuchung(buchung);
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        // The usual texts continue the sentence after "aber". The text for an unanswered posting
        // is a sentence of its own and must not claim that the posting failed.
        result.Info = (AUngewiss ? QStringLiteral("Die Wiegung ist gespeichert. ")
                                 : QStringLiteral("Die Wiegung ist gespeichert, aber ")) +
                      text;
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul.SpeichernWiegung: ") + result.Info);
        return false;
    };
    TvykPaKopfListe& kopf = *m_lists->PaKopfListe;
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;
    try {
        if (!details.Load(pakIdNr)) {
            return fail(WithReason(QStringLiteral("die Wiegungen des Auftrags konnten nicht "
                                                  "geladen werden; der Lagerbestand wurde nicht "
                                                  "gebucht."),
                                   details));
        }
        // Every weighing must be confirmed before the stock is posted.
        TvykMemTable& records = *details.dsPapdBC();
        for (records.First(); !records.Eof(); records.Next()) {
            const int papdIdNr =
                static_cast<int>(records.FieldByName(PapdColumns::papd_idnr).AsInteger());
            const TKontrollResult kontrolle = SpeichernKontrolleBC(pakIdNr, papdIdNr);
            // The control is what went unanswered here, not the posting. Nothing has been posted
            // yet, so AUngewiss stays false and the text says so.
            if (kontrolle.Ausgang == TKontrollAusgang::kaUngewiss) {
                return fail(QStringLiteral("der Lagerbestand wurde nicht gebucht.\n") +
                            kontrolle.Info);
            }
            if (!kontrolle.Success()) {
                return fail(WithReason(QStringLiteral("die Wiegung %1 konnte nicht als "
                                                      "kontrolliert gespeichert werden; der "
                                                      "Lagerbestand wurde nicht gebucht.")
                                           .arg(papdIdNr),
                                       *m_lists->PaPosListe));
            }
            // The local row is marked only after the server confirmed it. Example: if the third of
            // five weighings fails, two rows are marked and nothing is posted. A retry loads the
            // rows again and confirms them all from the first, since the loop skips none.
            records.Edit();
            records.FieldByName(PapdColumns::papd_kontrolliert).SetValue(true);
            records.Post();
        }
        TvykTrace::Main().LogMessage(
            QStringLiteral("TKalvioModul.SpeichernWiegung DoLagerbuchen ZugangBuchen: ") +
            BoolText(buchung.Zugang));
        // Must stay behind the loop, which leaves the function at the first weighing that is not
        // confirmed.
        const TKontrollResult gebucht = Lagerbuchen(pakIdNr, buchung.Zugang);
        if (gebucht.Ausgang == TKontrollAusgang::kaUngewiss) {
            return fail(gebucht.Info, true);
        }
        if (!gebucht.Success()) {
            return fail(
                WithReason(QStringLiteral("der Lagerbestand konnte nicht gebucht werden."), kopf));
        }
        // The posting moves the order on, so its state replaces the one read before. The
        // outstanding entry is removed only now that the success is known.
        result.PakStatus = gebucht.PakStatus;
        SetzeOffeneBuchung(std::nullopt);
        return true;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TKalvioModul.SpeichernWiegung"), error);
        // An exception ends like any other failure: the posting stays on record for the next try,
        // and the operator learns that the weighing itself is stored.
        return fail(QStringLiteral("die automatische Kontrolle ist abgebrochen: ") +
                    QString::fromUtf8(error.what()));
    }
}
