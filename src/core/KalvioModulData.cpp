#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/Lagerbestaende.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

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
constexpr int kStatusGebucht = 4;

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The server's reason after a list command failed, for the operator.
QString WithReason(const QString& text, const TAppServerDataList& list) {
    return list.LastError().isEmpty() ? text : text + QStringLiteral("\n") + list.LastError();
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
    TvykPaKopfListe& kopf = *m_lists->PaKopfListe;
    TvykPaPosListe& pos = *m_lists->PaPosListe;
    const TvykLbsListe& lbs = *m_lists->LbsListe;
    const int pakIdNr = kopf.PakIdNr();

    int papdIdNr = 0;
    if (!pos.SpeichernWiegung(AGewicht, ATara, AKorrektur, lbs.LzrIdNr(), lbs.LbsIdNr(),
                              lbs.LpIdNr(), m_config->Mandant, papdIdNr)) {
        result.Info =
            WithReason(QStringLiteral("Die Wiegung konnte nicht gespeichert werden."), pos);
        return result;
    }
    result.Status = TWiegungSpeicherStatus::wssGespeichert;
    result.PapdIdNr = papdIdNr;
    m_lists->PaPosDetailListe->SpeichernToPapdBC(pakIdNr);
    TvykTrace::Main().LogMessage(
        QStringLiteral("TKalvioModul.SpeichernWiegung PaIdNr %1 OhneKontrolle:%2")
            .arg(pakIdNr)
            .arg(BoolText(kopf.OhneKontrolle())));

    if (kopf.OhneKontrolle()) {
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
    // The automatic control needs the server's state: an order whose state could
    // not be asked is neither controlled nor posted here.
    if (kopf.OhneKontrolle() && result.PakStatusGelesen && result.PakStatus > 1 &&
        !kopf.WiegungA()) {
        AutomaticKontrolle(pakIdNr, result);
    }
    return result;
}

bool TKalvioModul::AutomaticKontrolle(int pakIdNr, TSpeichernWiegungResult& result) {
    const auto fail = [&result](const QString& text) {
        result.Status = TWiegungSpeicherStatus::wssBuchungFehler;
        result.Info = QStringLiteral("Die Wiegung ist gespeichert, aber ") + text;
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
            int status = 0;
            if (!SpeichernKontrolleBC(pakIdNr, papdIdNr, status)) {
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
        const bool zugang = CurrentText(kopf.dsPak(), PakColumns::art_status) == QLatin1String("H");
        TvykTrace::Main().LogMessage(
            QStringLiteral("TKalvioModul.SpeichernWiegung DoLagerbuchen ZugangBuchen: ") +
            BoolText(zugang));
        int status = result.PakStatus;
        if (!kopf.DoLagerbuchen(pakIdNr, m_config->Mandant, true, zugang, status)) {
            return fail(
                WithReason(QStringLiteral("der Lagerbestand konnte nicht gebucht werden."), kopf));
        }
        result.PakStatus = status;
        return true;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TKalvioModul.SpeichernWiegung"), error);
        return fail(QStringLiteral("die automatische Kontrolle ist abgebrochen: ") +
                    QString::fromUtf8(error.what()));
    }
}

bool TKalvioModul::SpeichernKontrolleA(const QString& ABarcode, int APakIdNr, int APapIdnr,
                                       int ALzrIdnr, double AGewicht, int& APakStatus) {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.SpeichernKontrolleA"));
    if (!m_lists) {
        APakStatus = 0;
        return false;
    }
    const TvykLbsListe& lbs = *m_lists->LbsListe;
    if (!m_lists->PaPosListe->SpeichernKontrolleA(ABarcode, m_config->Mandant, APakIdNr, APapIdnr,
                                                  ALzrIdnr, lbs.LbsIdNr(), lbs.LpIdNr(), AGewicht,
                                                  APakStatus)) {
        return false;
    }
    if (APakStatus != 0) {
        m_lists->PaKopfListe->SpeichernStatus(APakStatus);
    }
    m_lists->PaPosDetailListe->SpeichernToPapdA(ABarcode, APakIdNr, APapIdnr, ALzrIdnr);
    return true;
}

bool TKalvioModul::SpeichernKontrolleBC(int APakIdNr, int APapdIdNr, int& APakStatus) {
    if (!m_lists) {
        APakStatus = 0;
        return false;
    }
    if (!m_lists->PaPosListe->SpeichernKontrolleBC(APakIdNr, APapdIdNr, APakStatus)) {
        return false;
    }
    if (APakStatus != 0) {
        m_lists->PaKopfListe->SpeichernStatus(APakStatus);
    }
    return true;
}

bool TKalvioModul::DoLagerbuchen(int APakIdNr) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DoLagerbuchen"));
    if (!m_lists) {
        return false;
    }
    TvykPaKopfListe& kopf = *m_lists->PaKopfListe;
    int status = 0;
    // The product's receipt only when its recipe is not marked for filling.
    if (!kopf.DoLagerbuchen(APakIdNr, m_config->Mandant, true, !kopf.MitRKzAbfuell(), status)) {
        return false;
    }
    if (status == kStatusGebucht) {
        kopf.SpeichernStatus(kStatusGebucht);
    }
    return true;
}
