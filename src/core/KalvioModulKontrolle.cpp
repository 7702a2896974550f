/*
 * Sends controls and stock postings to the server and sorts each answer into stored, not stored or
 * unknown. Controls run through SendeKontrolle, which first settles an open weighing save of the
 * order, then an open control left from before, and only then sends; postings run through
 * DoLagerbuchen in the same manner. An unknown control occupies the single slot m_offeneKontrolle,
 * while unknown postings are kept per order in m_ungewisseBuchungen, and both are mirrored in
 * m_merkInfos. The helpers that run before a send return std::nullopt for "go on" and a result for
 * "stop here and report this".
 */
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "core/LbsListe.h"
#include "core/MerkInfos.h"
#include "core/OffenerAusgang.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"

// Controls and the stock posting of a controlled order. A command whose answer
// was lost may have been carried out: it is looked up on the server (the
// order's records, the order's state) before it may be sent again.

namespace {

using KontrollRules::MsgBuchungFehlgeschlagen;
using KontrollRules::MsgBuchungUngewiss;
using KontrollRules::MsgKeineVerbindung;
using KontrollRules::MsgKontrolleNichtGespeichert;
using KontrollRules::MsgKontrolleUngewiss;

// A state of 0 stands for "no order state known"; VorDerBuchung and KontrolleGespeichert test for
// it.
TKontrollResult Ergebnis(TKontrollAusgang AAusgang, const QString& AInfo = QString(),
                         int APakStatus = 0) {
    return {AAusgang, AInfo, APakStatus};
}

}  // namespace

bool TKalvioModul::OffeneBuchungUngewiss() const {
    return m_offeneBuchung.has_value() && LagerbuchungUngewiss(m_offeneBuchung->PakIdNr);
}

// Does nothing when the mark already has the wanted value. That spares a write of the notes, and
// an order already marked keeps its first entry with the send time in it.
void TKalvioModul::SetzeBuchungUngewiss(int APakIdNr, bool AUngewiss) {
    if (AUngewiss == m_ungewisseBuchungen.contains(APakIdNr)) {
        return;
    }
    if (AUngewiss) {
        m_ungewisseBuchungen.insert(APakIdNr,
                                    TOffenerAusgang::Gesendet(TAusgangArt::NurAufWunsch, SteadyMs(),
                                                              m_environment.Clock()));
    } else {
        m_ungewisseBuchungen.remove(APakIdNr);
    }
    // Only the order numbers go into the notes; the send times of the entries stay in memory.
    m_merkInfos->WriteUngewisseBuchungen(m_ungewisseBuchungen.keys());
}

// Decides about an order whose earlier posting is unknown. A successful result means that it is
// posted already, std::nullopt lets the caller post again, and a result without success carries
// the question for the operator.
std::optional<TKontrollResult> TKalvioModul::VorDerBuchung(int APakIdNr, bool AWiederholen) {
    TKontrollResult result = BuchungPruefen(APakIdNr);
    if (result.Success()) {
        return result;
    }
    // BuchungPruefen leaves the state at 0 when the read failed, and only then is there an error
    // text to show. If a state was read but lies below posted, the reason stays empty.
    const QString grund = result.PakStatus == 0 ? PaPosListe()->LastErrorText() : QString();
    const TOffenerAusgang ausgang = m_ungewisseBuchungen.value(APakIdNr);
    const TAusgangStand stand = ausgang.Stand(TAusgangPruefung::NichtGefunden, SteadyMs());
    // The operator's wish alone is not enough: the entry itself must also have reached the point
    // of decision. Otherwise the question is returned once more and nothing is sent.
    if (stand == TAusgangStand::Entscheidung && AWiederholen) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul: the operator sends the unknown posting of order %1 "
                           "again")
                .arg(APakIdNr));
        return std::nullopt;
    }
    result.Info = MsgBuchungUngewiss(APakIdNr, grund);
    result.MussEntscheiden = true;
    result.Frage = KontrollRules::FrageBuchungWiederholen(APakIdNr);
    return result;
}

// Reads the order's state from the server to learn whether it is posted. It can clear the mark of
// an unknown posting but never sets one, so a failed read leaves the mark as it was.
TKontrollResult TKalvioModul::BuchungPruefen(int APakIdNr) {
    int status = 0;
    if (!PaPosListe()->SpeichernKopfStatus(APakIdNr, status)) {
        TvykTrace::Main().LogError(
            QStringLiteral("TKalvioModul: the state of order %1 cannot be read: ").arg(APakIdNr) +
            PaPosListe()->LastError());
        return Ergebnis(TKontrollAusgang::kaUngewiss);
    }
    // The comparison is by order, not equality: a state beyond kPakStatusGebucht also proves the
    // posting.
    if (status < kPakStatusGebucht) {
        return Ergebnis(TKontrollAusgang::kaUngewiss, QString(), status);
    }
    SetzeBuchungUngewiss(APakIdNr, false);
    return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), status);
}

// Sends the posting once and classifies a failure in a fixed order: not sent, posted after all,
// refused, unknown. Only the last of these marks the order.
TKontrollResult TKalvioModul::Lagerbuchen(int APakIdNr, bool AZugang) {
    TvykPaKopfListe& kopf = *PaKopfListe();
    int status = 0;
    if (kopf.DoLagerbuchen(APakIdNr, m_config->Mandant, true, AZugang, status)) {
        SetzeBuchungUngewiss(APakIdNr, false);
        return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), status);
    }
    const QString grund = kopf.LastErrorText();
    // The command did not leave this machine, so this call cannot have changed the stock and no
    // lookup is needed.
    if (kopf.LastNotSent()) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert,
                        MsgKeineVerbindung(QStringLiteral("Der Lagerbestand wurde nicht gebucht; "
                                                          "bitte erneut versuchen"),
                                           grund));
    }
    const bool abgelehnt = kopf.LastNotCarriedOut();
    // Also a refusal is checked: an earlier posting may have posted the order
    // ("bereits gebucht").
    const TKontrollResult geprueft = BuchungPruefen(APakIdNr);
    if (geprueft.Success()) {
        TvykTrace::Main().LogMessage(
            QStringLiteral("TKalvioModul: order %1 is posted after all").arg(APakIdNr));
        return geprueft;
    }
    // A refusal is final only here, after the lookup has shown no posting. The operator gets the
    // server's reason and no question.
    if (abgelehnt) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgBuchungFehlgeschlagen(grund));
    }
    TvykTrace::Main().LogWarning(
        QStringLiteral("TKalvioModul: posting of order %1 has an unknown outcome: ").arg(APakIdNr) +
        kopf.LastError());
    // The mark makes the next DoLagerbuchen go through VorDerBuchung instead of posting straight
    // away.
    SetzeBuchungUngewiss(APakIdNr, true);
    TKontrollResult ungewiss =
        Ergebnis(TKontrollAusgang::kaUngewiss, MsgBuchungUngewiss(APakIdNr, grund));
    ungewiss.MussEntscheiden = true;
    ungewiss.Frage = KontrollRules::FrageBuchungWiederholen(APakIdNr);
    return ungewiss;
}

// Posts an order's stock. AWiederholen carries the operator's answer to the question of an earlier
// result and matters only while the order is marked as unknown.
TKontrollResult TKalvioModul::DoLagerbuchen(int APakIdNr, bool AWiederholen) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DoLagerbuchen"));
    if (!m_lists) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert);
    }
    if (std::optional<TKontrollResult> speicherung = OffeneSpeicherungVorher(APakIdNr)) {
        return *speicherung;
    }
    TvykPaKopfListe& kopf = *PaKopfListe();
    // Starts without success, and the posting below relies on that: it is sent unless
    // VorDerBuchung has replaced this with a successful result.
    TKontrollResult result;
    if (LagerbuchungUngewiss(APakIdNr)) {
        if (std::optional<TKontrollResult> vorher = VorDerBuchung(APakIdNr, AWiederholen)) {
            result = *vorher;
            if (!result.Success()) {
                return result;
            }
        }
    }
    if (!result.Success()) {
        // The product's receipt only when its recipe is not marked for filling.
        result = Lagerbuchen(APakIdNr, !kopf.MitRKzAbfuell());
    }
    // Covers both a fresh posting and one found by the lookup. Only the exact posted state is
    // passed to the order list here; a later state found by BuchungPruefen is not.
    if (result.Success() && result.PakStatus == kPakStatusGebucht) {
        kopf.SpeichernStatus(APakIdNr, kPakStatusGebucht);
    }
    return result;
}

// Books a container by its barcode. ABarcode must not be empty, because an empty barcode is what
// marks a record as the control of a weighing throughout this code.
TKontrollResult TKalvioModul::SpeichernKontrolleA(const QString& ABarcode, int APakIdNr,
                                                  int APapIdnr, int ALzrIdnr, double AGewicht) {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.SpeichernKontrolleA"));
    if (!m_lists) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert);
    }
    // The weight is not part of the record, so a control that is open after a lost answer is
    // recognised without it.
    const TOffeneKontrolle kontrolle{APakIdNr, 0, ABarcode, APapIdnr, ALzrIdnr};
    const TvykLbsListe& lbs = *LbsListe();
    TvykPaPosListe& pos = *PaPosListe();
    // The lambda runs inside SendeKontrolle, so the captured references stay valid. The numbers of
    // lbs are read at the moment of sending, after the open matters have been settled.
    return SendeKontrolle(kontrolle, [&](int& APakStatus) {
        return pos.SpeichernKontrolleA(ABarcode, m_config->Mandant, APakIdNr, APapIdnr, ALzrIdnr,
                                       lbs.LbsIdNr(), lbs.LpIdNr(), AGewicht, APakStatus);
    });
}

// Marks an existing weighing as controlled. The record has a weighing number and no barcode, which
// selects the matching lookup and allows repetition.
TKontrollResult TKalvioModul::SpeichernKontrolleBC(int APakIdNr, int APapdIdNr) {
    if (!m_lists) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert);
    }
    const TOffeneKontrolle kontrolle{APakIdNr, APapdIdNr, QString(), 0, 0};
    TvykPaPosListe& pos = *PaPosListe();
    return SendeKontrolle(kontrolle, [&](int& APakStatus) {
        return pos.SpeichernKontrolleBC(APakIdNr, APapdIdNr, APakStatus);
    });
}

// Stops the caller while a weighing save of the same order is still open. Open saves of other
// orders do not matter here.
std::optional<TKontrollResult> TKalvioModul::OffeneSpeicherungVorher(int APakIdNr) {
    if (!m_offenerVersuch || m_offenerVersuch->PakIdNr != APakIdNr) {
        return std::nullopt;
    }
    // The order's records are complete only once its open save is settled.
    const TSpeichernWiegungResult geprueft = OffeneSpeicherungPruefen();
    // OffeneSpeicherungPruefen may have settled the save, so the member is tested again. If it
    // still names this order, nothing is sent and the check's text says why.
    if (!m_offenerVersuch || m_offenerVersuch->PakIdNr != APakIdNr) {
        return std::nullopt;
    }
    return Ergebnis(TKontrollAusgang::kaNichtGespeichert,
                    QStringLiteral("Es wurde nichts gesendet: ") + geprueft.Info);
}

// Common path of both kinds of control. ASenden is called at most once, and only after both checks
// have returned nothing; it fills the order state on success.
TKontrollResult TKalvioModul::SendeKontrolle(const TOffeneKontrolle& AKontrolle,
                                             const std::function<bool(int& APakStatus)>& ASenden) {
    if (std::optional<TKontrollResult> speicherung = OffeneSpeicherungVorher(AKontrolle.PakIdNr)) {
        return *speicherung;
    }
    if (std::optional<TKontrollResult> vorher = VorDerKontrolle(AKontrolle)) {
        return *vorher;
    }
    TvykPaPosListe& pos = *PaPosListe();
    // A copy is stamped with the send time before ASenden runs, so the duration of a slow call
    // counts as waiting time. The record is stored only if the outcome turns out unknown.
    TOffeneKontrolle kontrolle = AKontrolle;
    // Marking a weighing twice does no harm; a container booked twice is booked twice.
    kontrolle.Ausgang = TOffenerAusgang::Gesendet(
        kontrolle.Barcode.isEmpty() ? TAusgangArt::Wiederholbar : TAusgangArt::Buchend, SteadyMs(),
        m_environment.Clock());
    int status = 0;
    if (ASenden(status)) {
        KontrolleGespeichert(AKontrolle, status);
        return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), status);
    }
    const QString grund = pos.LastErrorText();
    if (pos.LastNotSent()) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert,
                        MsgKeineVerbindung(QStringLiteral("Die Kontrolle wurde nicht gespeichert; "
                                                          "bitte erneut bestätigen"),
                                           grund));
    }
    // Unlike a posting, a refused control is reported without a lookup and leaves no record.
    if (pos.LastNotCarriedOut()) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgKontrolleNichtGespeichert(grund));
    }
    TvykTrace::Main().LogWarning(QStringLiteral("TKalvioModul: control has an unknown outcome: ") +
                                 pos.LastError());
    // Must come before KlaereOffeneKontrolle, which reads the member without testing it. It also
    // puts the control into the notes before the lookup, so that it can be taken up again if the
    // program ends meanwhile.
    SetzeOffeneKontrolle(kontrolle);
    TKontrollResult result = KlaereOffeneKontrolle();
    // The lookup knows only that the control is absent; the reason comes from the failed send and
    // is appended here.
    if (result.Ausgang == TKontrollAusgang::kaNichtGespeichert) {
        result.Info += QStringLiteral("\r\n") + grund;
    }
    return result;
}

// There is room for one open control, so the old one is settled before any new one goes out, even
// for a different order.
std::optional<TKontrollResult> TKalvioModul::VorDerKontrolle(const TOffeneKontrolle& ANeu) {
    if (!m_offeneKontrolle) {
        return std::nullopt;
    }
    // Copied because KlaereOffeneKontrolle empties the member once the outcome is settled.
    const TOffeneKontrolle offen = *m_offeneKontrolle;
    const TKontrollResult geklaert = KlaereOffeneKontrolle();
    if (geklaert.Ausgang == TKontrollAusgang::kaUngewiss) {
        return geklaert;  // nothing is sent before that is known
    }
    // The operator repeated a control whose answer was lost, and the server has it. Returning its
    // result avoids a second booking. If a different control was open, the new one is still sent.
    if (offen.Gleiche(ANeu) && geklaert.Success()) {
        return geklaert;
    }
    if (!geklaert.Success() && offen.Ausgang.ErneutFreigegeben() && !offen.Gleiche(ANeu)) {
        // Chosen to be sent again, but another control came: nobody knows
        // whether it is stored, so it stays on record for the order list.
        SetzeOffeneKontrolle(offen);
        OffeneKontrolleAufgeben();
    }
    return std::nullopt;
}

// With PapdIdNr 17 and no barcode this gives "Wiegung 17"; otherwise the barcode names the
// control.
QString TKalvioModul::TOffeneKontrolle::Was() const {
    return Barcode.isEmpty() ? QStringLiteral("Wiegung %1").arg(PapdIdNr)
                             : QStringLiteral("Referenz ") + Barcode;
}

// Looks for the open control in the order's records and turns the finding into a result.
// m_offeneKontrolle must be set. The record is cleared when the control is stored or may be sent
// again, and kept while the outcome is unknown.
TKontrollResult TKalvioModul::KlaereOffeneKontrolle() {
    const TOffeneKontrolle offen = *m_offeneKontrolle;
    const QString was = offen.Was();
    // A list of its own: the views' tables keep their rows and filters.
    TvykPaPosDetailListe server(nullptr, m_config->XmlServer, m_config->Mandant,
                                m_config->WaagenName, m_userId);
    // Stays at this value if loading fails, so that an unreachable server is not mistaken for a
    // missing control.
    TAusgangPruefung pruefung = TAusgangPruefung::Fehlgeschlagen;
    if (server.Load(offen.PakIdNr)) {
        bool gefunden = false;
        server.dsPapdA()->ForEachRecord([&](const TvykRecordRef& ARow) {
            // A weighing must have the same number and also be flagged as controlled, since its
            // row exists before the control. A container needs a row of the control type with the
            // same barcode; a weighing row with that barcode does not count.
            const bool treffer =
                offen.Barcode.isEmpty()
                    ? ARow.Value(PapdColumns::papd_idnr).toInt() == offen.PapdIdNr &&
                          ARow.Value(PapdColumns::papd_kontrolliert).toBool()
                    : ARow.Value(PapdColumns::papd_wiegetyp).toInt() ==
                              TvykPaPosDetailListe::kWiegetypKontrolle &&
                          ARow.Value(PapdColumns::papd_barcode).toString() == offen.Barcode;
            gefunden = gefunden || treffer;
        });
        pruefung = gefunden ? TAusgangPruefung::Gefunden : TAusgangPruefung::NichtGefunden;
        TvykTrace::Main().LogMessage(QStringLiteral("TKalvioModul: open control (%1) %2")
                                         .arg(was, gefunden ? QStringLiteral("found on the server")
                                                            : QStringLiteral("not on the server")));
    } else {
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul: the open control cannot be "
                                                  "checked: ") +
                                   server.LastError());
    }
    // One reading serves both Stand and RestMs, so the decision and the displayed time agree.
    const std::int64_t jetztMs = SteadyMs();
    TAusgangStand stand = offen.Ausgang.Stand(pruefung, jetztMs);
    // The release applies only at the point of decision. It does not override a control that was
    // found or a check that failed.
    if (stand == TAusgangStand::Entscheidung && offen.Ausgang.ErneutFreigegeben()) {
        stand = TAusgangStand::NichtGespeichert;  // the operator chose to send it again
    }
    switch (stand) {
        case TAusgangStand::Unbekannt:
            return Ergebnis(TKontrollAusgang::kaUngewiss,
                            MsgKontrolleUngewiss(was, server.LastErrorText()));
        case TAusgangStand::Entscheidung: {
            TKontrollResult result = Ergebnis(TKontrollAusgang::kaUngewiss,
                                              MsgKontrolleUngewiss(was, server.LastErrorText()));
            result.MussEntscheiden = true;
            result.Frage =
                AusgangTexte::FrageErneutSenden(KontrollRules::KontrolleGespeichert(was));
            return result;
        }
        // The remaining time is shown as a time of day: at 14:00:00 with 90000 ms left, the
        // operator reads 14:01:30.
        case TAusgangStand::Ausstehend: {
            const QTime ab = m_environment.Clock().addMSecs(offen.Ausgang.RestMs(jetztMs)).time();
            return Ergebnis(TKontrollAusgang::kaUngewiss,
                            KontrollRules::MsgKontrolleAusstehend(was, ab));
        }
        case TAusgangStand::NichtGespeichert:
            // With the record gone, SendeKontrolle may send the control again.
            SetzeOffeneKontrolle(std::nullopt);
            return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgKontrolleNichtGespeichert({}));
        case TAusgangStand::Gespeichert:
            break;
    }
    SetzeOffeneKontrolle(std::nullopt);
    // The control's answer would have carried the order state.
    int status = 0;
    // A failed read does not undo the finding: the control remains stored, and the state 0 keeps
    // KontrolleGespeichert from touching the order list.
    const bool gelesen = PaPosListe()->SpeichernKopfStatus(offen.PakIdNr, status);
    KontrolleGespeichert(offen, gelesen ? status : 0);
    return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), gelesen ? status : 0);
}

namespace {

const QString kOffeneKontrolle = QStringLiteral("OffeneKontrolle");

}  // namespace

// Sets the member and the notes together, so both agree on what is open; std::nullopt clears both.
void TKalvioModul::SetzeOffeneKontrolle(const std::optional<TOffeneKontrolle>& AKontrolle) {
    m_offeneKontrolle = AKontrolle;
    MemIniFile& notes = m_merkInfos->File();
    // Nothing was noted, so clearing needs no write to the file.
    if (!AKontrolle && !notes.SectionExists(kOffeneKontrolle)) {
        return;
    }
    // The old section goes first, so no key of an earlier control survives beside the new ones.
    notes.EraseSection(kOffeneKontrolle);
    if (AKontrolle) {
        notes.WriteInteger(kOffeneKontrolle, QStringLiteral("PakIdNr"), AKontrolle->PakIdNr);
        notes.WriteInteger(kOffeneKontrolle, QStringLiteral("PapdIdNr"), AKontrolle->PapdIdNr);
        notes.WriteString(kOffeneKontrolle, QStringLiteral("Barcode"), AKontrolle->Barcode);
        notes.WriteInteger(kOffeneKontrolle, QStringLiteral("PapIdNr"), AKontrolle->PapIdNr);
        notes.WriteInteger(kOffeneKontrolle, QStringLiteral("LzrIdNr"), AKontrolle->LzrIdNr);
        AKontrolle->Ausgang.Schreiben(notes, kOffeneKontrolle);
    }
    // A failed write is traced by the notes; the check then only lasts this run.
    m_merkInfos->Save();
}

// Takes up the control noted by an earlier run. The keys must match those of SetzeOffeneKontrolle.
// The steady clock does not carry over between runs, so the wall clock time is handed in as well.
void TKalvioModul::LiesOffeneKontrolle(std::int64_t ASteadyNowMs, const QDateTime& AWandJetzt) {
    const MemIniFile& notes = m_merkInfos->File();
    TOffeneKontrolle kontrolle;
    kontrolle.PakIdNr = notes.ReadInteger(kOffeneKontrolle, QStringLiteral("PakIdNr"), 0);
    kontrolle.PapdIdNr = notes.ReadInteger(kOffeneKontrolle, QStringLiteral("PapdIdNr"), 0);
    kontrolle.Barcode = notes.ReadString(kOffeneKontrolle, QStringLiteral("Barcode"), QString());
    kontrolle.PapIdNr = notes.ReadInteger(kOffeneKontrolle, QStringLiteral("PapIdNr"), 0);
    kontrolle.LzrIdNr = notes.ReadInteger(kOffeneKontrolle, QStringLiteral("LzrIdNr"), 0);
    // The kind is derived from the barcode by the same rule as in SendeKontrolle; the two places
    // must stay alike.
    const std::optional<TOffenerAusgang> ausgang = TOffenerAusgang::Lesen(
        notes, kOffeneKontrolle,
        kontrolle.Barcode.isEmpty() ? TAusgangArt::Wiederholbar : TAusgangArt::Buchend,
        ASteadyNowMs, AWandJetzt);
    // A missing section yields order number 0 through the default. Without an order or a readable
    // outcome there is nothing to look up, and the member stays untouched.
    if (kontrolle.PakIdNr == 0 || !ausgang) {
        return;
    }
    kontrolle.Ausgang = *ausgang;
    m_offeneKontrolle = kontrolle;
    TvykTrace::Main().LogWarning(
        QStringLiteral("TKalvioModul: a control of the last run is open: ") + kontrolle.Was());
}

// Sends nothing itself. It releases the record, and the next control goes through VorDerKontrolle,
// which looks on the server once more before sending. The release is not written to the notes
// here.
void TKalvioModul::OffeneKontrolleErneutSenden() {
    if (m_offeneKontrolle) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul: the operator sends an unchecked control again: ") +
            m_offeneKontrolle->Was());
        m_offeneKontrolle->Ausgang.GibErneutFrei();
    }
}

// Ends the tracking of an open control without knowing its outcome, and leaves a text for the
// operator to follow up.
void TKalvioModul::OffeneKontrolleAufgeben() {
    if (!m_offeneKontrolle) {
        return;
    }
    // The text must be built before the record is cleared, since it takes the control and the
    // order from it.
    const QString text =
        QStringLiteral(
            "Die Kontrolle (%1) von Auftrag %2 wurde aufgegeben; ob der Server sie "
            "gespeichert hat, ist unbekannt. Bitte die Kontrollen des Auftrags prüfen.")
            .arg(m_offeneKontrolle->Was())
            .arg(m_offeneKontrolle->PakIdNr);
    TvykTrace::Main().LogWarning(QStringLiteral("TKalvioModul: the operator gave up an open "
                                                "control: ") +
                                 text);
    m_merkInfos->AddAufgegeben(text);
    SetzeOffeneKontrolle(std::nullopt);
}

// Brings the local lists up to date after a stored control, whether the answer arrived directly or
// the lookup found it later.
void TKalvioModul::KontrolleGespeichert(const TOffeneKontrolle& AKontrolle, int APakStatus) {
    // A state of 0 means that none was read and must not replace the one in the order list.
    if (APakStatus != 0) {
        PaKopfListe()->SpeichernStatus(AKontrolle.PakIdNr, APakStatus);
    }
    // Only a container booking is entered in the detail list here; the control of a weighing has
    // no barcode and is skipped.
    if (!AKontrolle.Barcode.isEmpty()) {
        PaPosDetailListe()->SpeichernToPapdA(AKontrolle.Barcode, AKontrolle.PakIdNr,
                                             AKontrolle.PapIdNr, AKontrolle.LzrIdNr);
    }
}
