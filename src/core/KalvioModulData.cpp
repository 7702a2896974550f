#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "core/Lagerbestaende.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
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

void TKalvioModulListsDeleter::operator()(TKalvioModulLists* lists) const {
    delete lists;
}

namespace {

const QString kKeineDaten = QStringLiteral("Die Produktionsdaten sind nicht geladen.");
constexpr int kStatusGebucht = TKalvioModul::kPakStatusGebucht;

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The server's reason after a list command failed, for the operator.
QString WithReason(const QString& text, const TAppServerDataList& list) {
    return list.LastError().isEmpty() ? text : text + QStringLiteral("\n") + list.LastErrorText();
}

// A save whose command never reached the server.
QString KeineVerbindungBeimSpeichern(const TAppServerDataList& list) {
    return KontrollRules::MsgKeineVerbindung(
        QStringLiteral("Die Wiegung wurde nicht gespeichert; bitte erneut bestätigen"),
        list.LastErrorText());
}

// "etwa 12 Sekunden": a wait in whole seconds, rounded up, at least one.
QString EtwaSekunden(std::int64_t AMs) {
    const qint64 sekunden = std::max<qint64>(1, (AMs + 999) / 1000);
    return sekunden == 1 ? QStringLiteral("etwa 1 Sekunde")
                         : QStringLiteral("etwa %1 Sekunden").arg(sekunden);
}

// A text field of the table's current row; empty without one.
QString CurrentText(TvykMemTable* table, const QString& field) {
    if (table == nullptr || !table->Active() || table->RecNo() == 0 ||
        table->FindField(field) < 0) {
        return QString();
    }
    return table->FieldByName(field).AsString();
}

}  // namespace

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
    TInitializingScope initializing(*this);
    const TConfig& config = *m_config;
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
    m_lists = std::move(lists);
    LoadEtiketten(true);
    FillWorkFlowTable();
}

// ---------------------------------------------------------------------------
// Saving, control, posting

TSpeichernWiegungResult TKalvioModul::SpeichernWiegung(double AGewicht, double ATara,
                                                       double AKorrektur) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.SpeichernWiegung"));
    TSpeichernWiegungResult result;
    if (!m_lists) {
        result.Info = kKeineDaten;
        return result;
    }
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;
    const TvykLbsListe& lbs = *m_lists->LbsListe;

    if (m_offeneBuchung) {
        OffeneBuchungNachholen();  // what is still open is said with this weighing's result
    }
    if (pos.PapIdNr() == 0) {
        result.Info = QStringLiteral(
            "Die Wiegung konnte nicht gespeichert werden: keine Position "
            "gewählt.");
        return result;
    }
    TSpeicherVersuch versuch = NeuerVersuch(AGewicht);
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
        versuch.VorherIds = TSpeicherVersuch::IdsDerPosition(*details.dsPapdA(), versuch.PapIdNr);
    }

    versuch.Frist = TAntwortFrist::Ab(SteadyMs());
    int papdIdNr = 0;
    if (pos.SpeichernWiegung(AGewicht, ATara, AKorrektur, lbs.LzrIdNr(), lbs.LbsIdNr(),
                             lbs.LpIdNr(), m_config->Mandant, papdIdNr)) {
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
    m_offenerVersuch = versuch;
    // Stored before the answer was lost, it shows at once; otherwise it stays
    // open until the server shows it or may no longer store it.
    const TVersuchStand stand = PruefeOffenenVersuch();
    switch (stand.Art) {
        case TVersuchStand::TArt::Gespeichert:
            return OffenenVersuchAbschliessen(stand.PapdIdNr);
        case TVersuchStand::TArt::Unbekannt:
            return UngewissResult();
        case TVersuchStand::TArt::Ausstehend:
        case TVersuchStand::TArt::NichtGespeichert:
            break;
    }
    return WartenResult();
}

TSpeicherVersuch TKalvioModul::NeuerVersuch(double AGewicht) const {
    const TvykPaKopfListe& kopf = *m_lists->PaKopfListe;
    const TvykPaPosListe& pos = *m_lists->PaPosListe;
    const TvykLbsListe& lbs = *m_lists->LbsListe;
    TSpeicherVersuch versuch;
    versuch.PakIdNr = kopf.PakIdNr();
    versuch.PapIdNr = pos.PapIdNr();
    versuch.LzrIdNr = lbs.LzrIdNr();
    versuch.LbsIdNr = lbs.LbsIdNr();
    versuch.Menge = TvykMathFunctions::Round(AGewicht, 4);
    versuch.Status = pos.Wiegestatus(AGewicht);
    versuch.ArtikelNr = pos.ArtikelNr();
    versuch.Einheit = pos.ArtikelEinh();
    versuch.PakNr = CurrentText(kopf.dsPak(), PakColumns::pak_nr);
    versuch.OhneKontrolle = kopf.OhneKontrolle();
    versuch.WiegungA = kopf.WiegungA();
    versuch.Zugang = CurrentText(kopf.dsPak(), PakColumns::art_status) == QLatin1String("H");
    return versuch;
}

std::int64_t TKalvioModul::SteadyMs() const {
    if (m_environment.SteadyClockMs) {
        return m_environment.SteadyClockMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TKalvioModul::TVersuchStand TKalvioModul::PruefeOffenenVersuch() {
    TvykPaPosDetailListe& details = *m_lists->PaPosDetailListe;
    TVersuchStand stand;
    if (!details.Load(m_offenerVersuch->PakIdNr)) {
        TvykTrace::Main().LogError(
            QStringLiteral("TKalvioModul: the open save cannot be checked: ") +
            details.LastError());
        return stand;
    }
    stand.PapdIdNr = m_offenerVersuch->FindeWiegung(*details.dsPapdA()).value_or(0);
    if (stand.PapdIdNr > 0) {
        stand.Art = TVersuchStand::TArt::Gespeichert;
    } else if (m_offenerVersuch->RestWarteMs(SteadyMs()) > 0) {
        stand.Art = TVersuchStand::TArt::Ausstehend;
    } else {
        stand.Art = TVersuchStand::TArt::NichtGespeichert;
    }
    return stand;
}

std::optional<TSpeichernWiegungResult> TKalvioModul::VorDemSenden(TSpeicherVersuch& ANeu) {
    const TSpeicherVersuch offen = *m_offenerVersuch;
    const bool wiederholung = offen.GleichePosition(ANeu);
    const QString vorige = offen.Beschreibung();
    TSpeichernWiegungResult abgelehnt;
    const TVersuchStand stand = PruefeOffenenVersuch();
    switch (stand.Art) {
        case TVersuchStand::TArt::Unbekannt:
            if (wiederholung) {
                return UngewissResult();
            }
            abgelehnt.Info = WithReason(
                QStringLiteral("Diese Wiegung wurde nicht gespeichert: Es ist noch unbekannt, ob "
                               "die vorige Wiegung (%1) gespeichert wurde, der Server konnte nicht "
                               "befragt werden. Bitte später erneut bestätigen.")
                    .arg(vorige),
                *m_lists->PaPosDetailListe);
            return abgelehnt;
        case TVersuchStand::TArt::Ausstehend:
            if (wiederholung) {
                return WartenResult();
            }
            abgelehnt.Info =
                QStringLiteral(
                    "Diese Wiegung wurde nicht gespeichert: Der Server hat noch nicht "
                    "geantwortet, ob die vorige Wiegung (%1) gespeichert wurde. Bitte %2 "
                    "warten und dann erneut bestätigen.")
                    .arg(vorige, EtwaSekunden(offen.RestWarteMs(SteadyMs())));
            return abgelehnt;
        case TVersuchStand::TArt::NichtGespeichert:
            m_offenerVersuch.reset();
            TvykTrace::Main().LogWarning(
                QStringLiteral("TKalvioModul.SpeichernWiegung: open save not stored"));
            if (wiederholung) {
                ANeu.VorherIds = offen.VorherIds;
                return std::nullopt;
            }
            abgelehnt.Info = QStringLiteral(
                                 "Die vorige Wiegung (%1) ist nicht gespeichert worden und muss "
                                 "neu gewogen werden.\nDiese Wiegung wurde noch nicht "
                                 "gespeichert; bitte erneut bestätigen.")
                                 .arg(vorige);
            return abgelehnt;
        case TVersuchStand::TArt::Gespeichert:
            break;
    }
    const TSpeichernWiegungResult frueher = OffenenVersuchAbschliessen(stand.PapdIdNr);
    if (wiederholung && offen.GleicheMenge(ANeu)) {
        return frueher;  // the operator's repeated confirm of that very weighing
    }
    abgelehnt.Info =
        QStringLiteral("Die vorige Wiegung (%1) ist doch gespeichert worden.").arg(vorige);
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
    const TSpeicherVersuch versuch = *m_offenerVersuch;
    m_offenerVersuch.reset();
    TvykTrace::Main().LogMessage(
        QStringLiteral("TKalvioModul.SpeichernWiegung: open save found as %1").arg(papdIdNr));
    return NachDemSpeichern(versuch, papdIdNr, true);
}

TSpeichernWiegungResult TKalvioModul::UngewissResult() const {
    TSpeichernWiegungResult result;
    result.Status = TWiegungSpeicherStatus::wssUngewiss;
    result.Info = WithReason(
        QStringLiteral("Es ist unbekannt, ob die Wiegung gespeichert wurde: der Server konnte "
                       "nicht befragt werden. Gespeichert werden kann erst wieder, wenn das "
                       "geklärt ist; bitte später erneut bestätigen."),
        *m_lists->PaPosDetailListe);
    return result;
}

TSpeichernWiegungResult TKalvioModul::WartenResult() const {
    // The transport's reason (time-out, connection cut) is in the trace; the
    // operator needs to know what to do.
    TSpeichernWiegungResult result;
    result.Status = TWiegungSpeicherStatus::wssUngewiss;
    result.Info = QStringLiteral(
                      "Der Server hat noch nicht geantwortet, ob die Wiegung gespeichert wurde. "
                      "Bitte %1 warten und dann erneut bestätigen; die Wiegung wird dabei nicht "
                      "doppelt gebucht.")
                      .arg(EtwaSekunden(m_offenerVersuch->RestWarteMs(SteadyMs())));
    return result;
}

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
    if (!versuch.OhneKontrolle || versuch.WiegungA) {
        return MitOffenerBuchung(result);
    }
    const TOffeneBuchung buchung{pakIdNr, versuch.Zugang};
    if (!result.PakStatusGelesen) {
        // Without the state nobody knows whether the stock is due: the posting
        // stays outstanding and the operator is told.
        m_offeneBuchung = buchung;
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = WithReason(QStringLiteral("Die Wiegung ist gespeichert, aber der "
                                                "Auftragsstatus konnte nicht gelesen werden; der "
                                                "Lagerbestand wurde nicht gebucht."),
                                 pos);
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul.SpeichernWiegung: ") + result.Info);
        return result;
    }
    if (result.PakStatus > 1) {
        AutomaticKontrolle(buchung, result);
    }
    return MitOffenerBuchung(result);
}

TSpeichernWiegungResult TKalvioModul::MitOffenerBuchung(TSpeichernWiegungResult result) const {
    if (m_offeneBuchung && result.Success()) {
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info =
            m_offeneBuchung->Ungewiss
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
    result.Status = TWiegungSpeicherStatus::wssGespeichert;
    if (!m_offeneBuchung || !m_lists) {
        return result;
    }
    const TOffeneBuchung buchung = *m_offeneBuchung;
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    int status = 0;
    if (!pos.SpeichernKopfStatus(buchung.PakIdNr, status)) {
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = buchung.Ungewiss
                          ? KontrollRules::MsgBuchungUngewiss(buchung.PakIdNr, pos.LastErrorText())
                          : WithReason(QStringLiteral("Der Auftragsstatus konnte nicht gelesen "
                                                      "werden; der Lagerbestand wurde nicht "
                                                      "gebucht."),
                                       pos);
        return result;
    }
    result.PakStatusGelesen = true;
    result.PakStatus = status;
    if (status <= 1 || status >= kStatusGebucht) {
        // Not complete yet (its last weighing posts it) or posted already.
        m_offeneBuchung.reset();
        return result;
    }
    if (buchung.Ungewiss && !AWiederholen) {
        // Sent before without an answer: only the operator may send it again.
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = KontrollRules::MsgBuchungUngewiss(buchung.PakIdNr, QString());
        return result;
    }
    AutomaticKontrolle(buchung, result);
    return result;
}

bool TKalvioModul::AutomaticKontrolle(const TOffeneBuchung& buchung,
                                      TSpeichernWiegungResult& result) {
    const int pakIdNr = buchung.PakIdNr;
    // AUngewiss: the posting was sent, and whether it was carried out is unknown.
    const auto fail = [this, &result, &buchung](const QString& text, bool AUngewiss = false) {
        m_offeneBuchung = buchung;
        // A posting once sent without an answer stays unknown until the state shows it.
        m_offeneBuchung->Ungewiss = buchung.Ungewiss || AUngewiss;
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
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
            records.Edit();
            records.FieldByName(PapdColumns::papd_kontrolliert).SetValue(true);
            records.Post();
        }
        TvykTrace::Main().LogMessage(
            QStringLiteral("TKalvioModul.SpeichernWiegung DoLagerbuchen ZugangBuchen: ") +
            BoolText(buchung.Zugang));
        const TKontrollResult gebucht = Lagerbuchen(pakIdNr, buchung.Zugang);
        if (gebucht.Ausgang == TKontrollAusgang::kaUngewiss) {
            return fail(gebucht.Info, true);
        }
        if (!gebucht.Success()) {
            return fail(
                WithReason(QStringLiteral("der Lagerbestand konnte nicht gebucht werden."), kopf));
        }
        result.PakStatus = gebucht.PakStatus;
        m_offeneBuchung.reset();
        return true;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TKalvioModul.SpeichernWiegung"), error);
        return fail(QStringLiteral("die automatische Kontrolle ist abgebrochen: ") +
                    QString::fromUtf8(error.what()));
    }
}
