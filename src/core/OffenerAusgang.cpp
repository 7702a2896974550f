/*
 * Decides what a request without a usable answer counts as, from its kind, the result of a check
 * on the server and the time left for it to take effect. Gesendet starts the record when the
 * request goes out, Schreiben notes it in the ini file and Lesen rebuilds it after a restart.
 * Stand then turns each check into a verdict without changing the record, so it can be asked
 * repeatedly. The functions in AusgangTexte word these situations for the operator.
 */
#include "core/OffenerAusgang.h"

#include "appserver/AppServerFunctions.h"
#include "platform/inifile/MemIniFile.h"

#include <algorithm>

namespace {

const QString kGesendetUm = QStringLiteral("GesendetUm");
const QString kWarteMs = QStringLiteral("WarteMs");

}  // namespace

TAntwortFrist TAntwortFrist::Ab(std::int64_t ANowMs) {
    // The factor is a 64-bit number, so the doubling is not done in int. A time-out of 15000 ms
    // gives a wait of 30000 ms from the sending.
    return {ANowMs, 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs};
}

std::int64_t TAntwortFrist::RestMs(std::int64_t ANowMs) const {
    // Sent at 1000 with a wait of 30000, the rest at 11000 is 20000; from 31000 on it is 0.
    return std::max<std::int64_t>(0, GesendetMs + WarteMs - ANowMs);
}

TOffenerAusgang TOffenerAusgang::Gesendet(TAusgangArt AArt, std::int64_t ASteadyMs,
                                          const QDateTime& AWandZeit) {
    TOffenerAusgang ausgang;
    ausgang.m_art = AArt;
    ausgang.m_frist = TAntwortFrist::Ab(ASteadyMs);
    ausgang.m_gesendetUm = AWandZeit;
    return ausgang;
}

TAusgangStand TOffenerAusgang::Stand(TAusgangPruefung APruefung, std::int64_t ANowMs) const {
    // A record that was found settles the matter for every kind of request, whatever time is left.
    if (APruefung == TAusgangPruefung::Gefunden) {
        return TAusgangStand::Gespeichert;
    }
    // This kind and the next are decided before the clock is looked at, so neither is ever
    // reported as Ausstehend or Unbekannt.
    if (m_art == TAusgangArt::NurAufWunsch) {
        return TAusgangStand::Entscheidung;
    }
    if (m_art == TAusgangArt::Wiederholbar) {
        return TAusgangStand::NichtGespeichert;
    }
    // Only Buchend gets this far. At the exact end of the window the rest is 0 and the wait counts
    // as over.
    const bool wartet = RestMs(ANowMs) > 0;
    if (APruefung == TAusgangPruefung::Fehlgeschlagen) {
        return wartet ? TAusgangStand::Unbekannt : TAusgangStand::Entscheidung;
    }
    return wartet ? TAusgangStand::Ausstehend : TAusgangStand::NichtGespeichert;
}

void TOffenerAusgang::Schreiben(MemIniFile& AFile, const QString& ASection) const {
    // The wall time is stored because a steady clock value means nothing after a restart, and in
    // UTC so that a change of time zone or summer time does not shift it. The kind and the
    // operator's release are not stored: Lesen takes the kind from its caller and starts without a
    // release.
    AFile.WriteString(ASection, kGesendetUm, m_gesendetUm.toUTC().toString(Qt::ISODateWithMs));
    AFile.WriteInteger(ASection, kWarteMs, static_cast<int>(m_frist.WarteMs));
}

std::optional<TOffenerAusgang> TOffenerAusgang::Lesen(const MemIniFile& AFile,
                                                      const QString& ASection, TAusgangArt AArt,
                                                      std::int64_t ASteadyNowMs,
                                                      const QDateTime& AWandJetzt) {
    QDateTime gesendet = QDateTime::fromString(AFile.ReadString(ASection, kGesendetUm, QString()),
                                               Qt::ISODateWithMs);
    if (!gesendet.isValid()) {
        return std::nullopt;
    }
    TOffenerAusgang ausgang;
    ausgang.m_art = AArt;
    ausgang.m_gesendetUm = gesendet;
    // A missing or negative wait becomes 0, so the window is already over.
    ausgang.m_frist.WarteMs = std::max(0, AFile.ReadInteger(ASection, kWarteMs, 0));
    const std::int64_t vergangen = std::max<std::int64_t>(0, gesendet.msecsTo(AWandJetzt));
    // The send time is moved onto the present steady clock and may be negative. With the clock at
    // 5000 and 20000 ms passed it is -15000; a wait of 30000 then leaves 10000.
    ausgang.m_frist.GesendetMs = ASteadyNowMs - vergangen;
    return ausgang;
}

namespace AusgangTexte {

QString EtwaSekunden(std::int64_t AMs) {
    // Adding 999 rounds up: 11001 ms gives 12 seconds and 12000 ms gives 12 as well. The lower
    // bound turns a rest of 0 into 1.
    const qint64 sekunden = std::max<qint64>(1, (AMs + 999) / 1000);
    return sekunden == 1 ? QStringLiteral("etwa 1 Sekunde")
                         : QStringLiteral("etwa %1 Sekunden").arg(sekunden);
}

QString Ausstehend(const QString& AWas, std::int64_t ARestMs) {
    return QStringLiteral(
               "Der Server hat noch nicht geantwortet, ob %1. Bitte %2 warten und dann erneut "
               "bestätigen; es wird dabei nicht doppelt gebucht.")
        .arg(AWas, EtwaSekunden(ARestMs));
}

QString Unbekannt(const QString& AWas, const QString& AWarum) {
    return QStringLiteral("Es ist unbekannt, ob %1: %2").arg(AWas, AWarum);
}

// Begins in lower case and ends with a full stop because it is worded to follow the colon in
// Unbekannt.
QString NichtBefragt() {
    return QStringLiteral("der Server konnte nicht befragt werden.");
}

QString FrageErneutSenden(const QString& AWas) {
    return QStringLiteral(
               "Es lässt sich nicht klären, ob %1.\r\nTrotzdem erneut senden?\r\n"
               "Wurde es schon gebucht, wird es doppelt gebucht.")
        .arg(AWas);
}

QString FrageAufgeben(const QString& AWas) {
    return QStringLiteral(
               "Die offene Wiegung (%1) aufgeben?\r\nSie wird dann nicht mehr geprüft und nicht "
               "gesendet; die Auftragsliste weist auf sie hin, damit ihre Wiegungen geprüft "
               "werden.")
        .arg(AWas);
}

}  // namespace AusgangTexte
