#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/Trace.h"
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

TKontrollResult Ergebnis(TKontrollAusgang AAusgang, const QString& AInfo = QString(),
                         int APakStatus = 0) {
    return {AAusgang, AInfo, APakStatus};
}

}  // namespace

bool TKalvioModul::OffeneBuchungUngewiss() const {
    return m_offeneBuchung.has_value() && m_offeneBuchung->Ungewiss;
}

TKontrollResult TKalvioModul::BuchungPruefen(int APakIdNr) {
    int status = 0;
    if (!PaPosListe()->SpeichernKopfStatus(APakIdNr, status)) {
        TvykTrace::Main().LogError(
            QStringLiteral("TKalvioModul: the state of order %1 cannot be read: ").arg(APakIdNr) +
            PaPosListe()->LastError());
        return Ergebnis(TKontrollAusgang::kaUngewiss);
    }
    if (status < kPakStatusGebucht) {
        return Ergebnis(TKontrollAusgang::kaUngewiss, QString(), status);
    }
    m_ungewisseBuchungen.remove(APakIdNr);
    return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), status);
}

TKontrollResult TKalvioModul::Lagerbuchen(int APakIdNr, bool AZugang) {
    TvykPaKopfListe& kopf = *PaKopfListe();
    int status = 0;
    if (kopf.DoLagerbuchen(APakIdNr, m_config->Mandant, true, AZugang, status)) {
        m_ungewisseBuchungen.remove(APakIdNr);
        return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), status);
    }
    const QString grund = kopf.LastErrorText();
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
    if (abgelehnt) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgBuchungFehlgeschlagen(grund));
    }
    TvykTrace::Main().LogWarning(
        QStringLiteral("TKalvioModul: posting of order %1 has an unknown outcome: ").arg(APakIdNr) +
        kopf.LastError());
    m_ungewisseBuchungen.insert(APakIdNr);
    return Ergebnis(TKontrollAusgang::kaUngewiss, MsgBuchungUngewiss(APakIdNr, grund));
}

TKontrollResult TKalvioModul::DoLagerbuchen(int APakIdNr, bool AWiederholen) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DoLagerbuchen"));
    if (!m_lists) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert);
    }
    TvykPaKopfListe& kopf = *PaKopfListe();
    TKontrollResult result;
    if (m_ungewisseBuchungen.contains(APakIdNr)) {
        result = BuchungPruefen(APakIdNr);
        if (!result.Success() && !AWiederholen) {
            result.Info = MsgBuchungUngewiss(APakIdNr, QString());
            return result;
        }
    }
    if (!result.Success()) {
        // The product's receipt only when its recipe is not marked for filling.
        result = Lagerbuchen(APakIdNr, !kopf.MitRKzAbfuell());
    }
    if (result.Success() && result.PakStatus == kPakStatusGebucht) {
        kopf.SpeichernStatus(kPakStatusGebucht);
    }
    return result;
}

TKontrollResult TKalvioModul::SpeichernKontrolleA(const QString& ABarcode, int APakIdNr,
                                                  int APapIdnr, int ALzrIdnr, double AGewicht) {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.SpeichernKontrolleA"));
    if (!m_lists) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert);
    }
    const TOffeneKontrolle kontrolle{APakIdNr, 0, ABarcode, APapIdnr, ALzrIdnr};
    const TvykLbsListe& lbs = *LbsListe();
    TvykPaPosListe& pos = *PaPosListe();
    return SendeKontrolle(kontrolle, [&](int& APakStatus) {
        return pos.SpeichernKontrolleA(ABarcode, m_config->Mandant, APakIdNr, APapIdnr, ALzrIdnr,
                                       lbs.LbsIdNr(), lbs.LpIdNr(), AGewicht, APakStatus);
    });
}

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

TKontrollResult TKalvioModul::SendeKontrolle(const TOffeneKontrolle& AKontrolle,
                                             const std::function<bool(int& APakStatus)>& ASenden) {
    if (std::optional<TKontrollResult> vorher = VorDerKontrolle(AKontrolle)) {
        return *vorher;
    }
    TvykPaPosListe& pos = *PaPosListe();
    TOffeneKontrolle kontrolle = AKontrolle;
    kontrolle.Frist = TAntwortFrist::Ab(SteadyMs());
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
    if (pos.LastNotCarriedOut()) {
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgKontrolleNichtGespeichert(grund));
    }
    TvykTrace::Main().LogWarning(QStringLiteral("TKalvioModul: control has an unknown outcome: ") +
                                 pos.LastError());
    m_offeneKontrolle = kontrolle;
    TKontrollResult result = KlaereOffeneKontrolle();
    if (result.Ausgang == TKontrollAusgang::kaNichtGespeichert) {
        result.Info += QStringLiteral("\r\n") + grund;
    }
    return result;
}

std::optional<TKontrollResult> TKalvioModul::VorDerKontrolle(const TOffeneKontrolle& ANeu) {
    if (!m_offeneKontrolle) {
        return std::nullopt;
    }
    const TOffeneKontrolle offen = *m_offeneKontrolle;
    const TKontrollResult geklaert = KlaereOffeneKontrolle();
    if (geklaert.Ausgang == TKontrollAusgang::kaUngewiss) {
        return geklaert;  // nothing is sent before that is known
    }
    const bool dieselbe = offen.PakIdNr == ANeu.PakIdNr && offen.PapdIdNr == ANeu.PapdIdNr &&
                          offen.Barcode == ANeu.Barcode;
    if (dieselbe && geklaert.Success()) {
        return geklaert;
    }
    return std::nullopt;
}

TKontrollResult TKalvioModul::KlaereOffeneKontrolle() {
    const TOffeneKontrolle offen = *m_offeneKontrolle;
    const QString was = offen.Barcode.isEmpty() ? QStringLiteral("Wiegung %1").arg(offen.PapdIdNr)
                                                : QStringLiteral("Referenz ") + offen.Barcode;
    // A list of its own: the views' tables keep their rows and filters.
    TvykPaPosDetailListe server(nullptr, m_config->XmlServer, m_config->Mandant,
                                m_config->WaagenName, m_userId);
    if (!server.Load(offen.PakIdNr)) {
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul: the open control cannot be "
                                                  "checked: ") +
                                   server.LastError());
        return Ergebnis(TKontrollAusgang::kaUngewiss,
                        MsgKontrolleUngewiss(was, server.LastErrorText()));
    }
    m_offeneKontrolle.reset();
    bool gefunden = false;
    server.dsPapdA()->ForEachRecord([&](const TvykRecordRef& ARow) {
        const bool treffer =
            offen.Barcode.isEmpty()
                ? ARow.Value(PapdColumns::papd_idnr).toInt() == offen.PapdIdNr &&
                      ARow.Value(PapdColumns::papd_kontrolliert).toBool()
                : ARow.Value(PapdColumns::papd_wiegetyp).toInt() ==
                          TvykPaPosDetailListe::kWiegetypKontrolle &&
                      ARow.Value(PapdColumns::papd_barcode).toString() == offen.Barcode;
        gefunden = gefunden || treffer;
    });
    TvykTrace::Main().LogMessage(QStringLiteral("TKalvioModul: open control (%1) %2")
                                     .arg(was, gefunden ? QStringLiteral("found on the server")
                                                        : QStringLiteral("not on the server")));
    if (!gefunden) {
        // A weighing marked twice is marked; a container booked twice is booked twice.
        const std::int64_t restMs = offen.Frist.RestMs(SteadyMs());
        if (!offen.Barcode.isEmpty() && restMs > 0) {
            m_offeneKontrolle = offen;
            const QTime ab = m_environment.Clock().addMSecs(restMs).time();
            return Ergebnis(TKontrollAusgang::kaUngewiss,
                            KontrollRules::MsgKontrolleAusstehend(was, ab));
        }
        return Ergebnis(TKontrollAusgang::kaNichtGespeichert, MsgKontrolleNichtGespeichert({}));
    }
    // The control's answer would have carried the order state.
    int status = 0;
    const bool gelesen = PaPosListe()->SpeichernKopfStatus(offen.PakIdNr, status);
    KontrolleGespeichert(offen, gelesen ? status : 0);
    return Ergebnis(TKontrollAusgang::kaGespeichert, QString(), gelesen ? status : 0);
}

void TKalvioModul::KontrolleGespeichert(const TOffeneKontrolle& AKontrolle, int APakStatus) {
    if (APakStatus != 0) {
        PaKopfListe()->SpeichernStatus(APakStatus);
    }
    if (!AKontrolle.Barcode.isEmpty()) {
        PaPosDetailListe()->SpeichernToPapdA(AKontrolle.Barcode, AKontrolle.PakIdNr,
                                             AKontrolle.PapIdNr, AKontrolle.LzrIdNr);
    }
}
