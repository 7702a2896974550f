// The dosing side of the BigBag view: the starts from a place button in the
// three dosing sub-modes, the finished notice with the saving or the stock
// booking, the cancel of a running dose and the automatic run over the places.
//
// A run is an explicit state (TBigBagRun): a start only begins from idle, the
// finished notice is taken once and only while the run awaits it, and the
// confirm happens before anything that could wait for the operator. The
// automatic run is a small state machine (TBigBagAutomatik) whose next place
// is started from a single-shot timer, never from inside a waiting loop.

#include "bigbag/WaageBigBag.h"
#include "controls/ActionList.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/Lagerbestaende.h"
#include "core/LbsListe.h"
#include "core/MerkInfos.h"
#include "core/OffenerAusgang.h"
#include "core/PaPosListe.h"
#include "core/ScanRules.h"
#include "foundation/GermanLocale.h"
#include "foundation/MathFunctions.h"
#include "foundation/StringFunctions.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"
#include "terminal/InputForm.h"
#include "terminal/LagerplatzAuswahlForm.h"
#include "terminal/WaageBigBagView.h"

#include <QColor>
#include <QDate>
#include <QLabel>
#include <QLocale>

#include <optional>

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

QString Zahl(double AValue) {
    return vykGermanLocale().toString(AValue, 'g', 12);
}

const QString kEndeNichtAngenommenText = QStringLiteral(
    "Die Anlage hat das Ende der Dosierung nicht angenommen; es wird erneut gesendet. Sonst die "
    "Anlage zurücksetzen oder im BigBag-Info-Fenster \"Dosierung Step 3\" drücken.");

// Set-point of a run that empties a place.
constexpr double kLeerfahrenSollwert = 9999.0;
// Smallest stock of a place that can be filled by hand.
constexpr double kMindestBestandManuell = 0.1;
// Dosed weight and stock are compared with four decimals.
constexpr int kVergleichStellen = 4;

// A row of the storage-place stock, found by reference and stock id.
struct TBestandZeile {
    int LoIdNr = 0;
    int LpIdNr = 0;
    double Menge = 0.0;
};

std::optional<TBestandZeile> FindeBestand(const TvykLagerbestaende* ALager, int ALzrIdNr,
                                          int ALbsIdNr) {
    const TvykMemTable* stock = ALager != nullptr ? ALager->dsLagerbestaende() : nullptr;
    std::optional<TBestandZeile> result;
    if (stock == nullptr || !stock->Active()) {
        return result;
    }
    stock->ForEachRecord([&](const TvykRecordRef& ARow) {
        if (!result && ARow.Value(LagerbestandColumns::lbs_lzr_idnr).toInt() == ALzrIdNr &&
            ARow.Value(LagerbestandColumns::lbsidnr).toInt() == ALbsIdNr) {
            result = TBestandZeile{
                ARow.Value(LagerbestandColumns::loidnr).toInt(),
                ARow.Value(LagerbestandColumns::lpidnr).toInt(),
                TvykMathFunctions::Round(ARow.Value(LagerbestandColumns::menge_lbs_fv).toDouble(),
                                         kVergleichStellen)};
        }
    });
    return result;
}

// The open position's row, located by its id without moving the cursor.
struct TPositionZeile {
    QString Allergen;
    int WsStatus = 0;
    QString ArtBez;
};

std::optional<TPositionZeile> FindePosition(const TvykPaPosListe& APos, int APapIdNr) {
    std::optional<TPositionZeile> result;
    const TvykMemTable* pap = APos.dsPap();
    if (pap == nullptr || !pap->Active()) {
        return result;
    }
    pap->ForEachRecord([&](const TvykRecordRef& ARow) {
        if (!result && ARow.Value(PapColumns::pap_idnr).toInt() == APapIdNr) {
            result = TPositionZeile{ARow.Value(PapColumns::allergen).toString(),
                                    ARow.Value(PapColumns::pap__ws_status).toInt(),
                                    ARow.Value(PapColumns::artbez).toString()};
        }
    });
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Starts

void TWaageBigBagView::StartDosierung(int AIndex) {
    TvykWaageBigBag* waage = WaageBigBag();
    if (waage == nullptr || WiegeModul() == nullptr) {
        return;
    }
    const TvykBigBagModus modus = Modus();
    MeldeVorherigeDosis();
    if (!m_run.Begin(modus, AIndex)) {
        ShowMessagePanel(QStringLiteral("Es läuft bereits eine Dosierung. Sie muss erst beendet "
                                        "werden."),
                         true);
        return;
    }
    actPrev->setEnabled(false);
    UpdateLagerortButtons();
    if (!waage->Online() && !waage->TestModus()) {
        // Checked before anything is locked or noted for the run.
        Verweigere(
            QStringLiteral("Die BigBag-Anlage ist nicht erreichbar. Es wird nicht "
                           "dosiert."));
        return;
    }
    const TvykLagerort_RCV& platz = waage->SSDB_PLS_RCV().Lagerort(AIndex);
    m_run.SetCharge(platz.LzrIdNr, platz.LbsIdNr);
    switch (modus) {
        case TvykBigBagModus::bbmWiegung:
            StartAuftrag(AIndex);
            break;
        case TvykBigBagModus::bbmManuelAbfuellen:
            StartManuellAbfuellen(AIndex);
            break;
        case TvykBigBagModus::bbmLeerfahren:
            StartLeerfahren(AIndex);
            break;
        case TvykBigBagModus::bbmSiloBelegung:
            m_run.Refused();
            actPrev->setEnabled(true);
            break;
    }
    UpdateLagerortButtons();
    UpdateWiegungAbbrechen();
}

void TWaageBigBagView::Verweigere(const QString& AText, bool AConfirm) {
    UnlockPosition();
    m_run.Refused();
    actPrev->setEnabled(true);
    UpdateLagerortButtons();
    UpdateWiegungAbbrechen();
    AutomatikOhneDosierung();
    if (!AText.isEmpty()) {
        ShowMessagePanel(AText, AConfirm);
    }
}

void TWaageBigBagView::UnlockPosition() {
    if (!m_positionGesperrt) {
        return;
    }
    m_positionGesperrt = false;
    TvykPaPosListe* pos = WiegeModul()->PaPosListe();
    QString text;
    if (pos != nullptr &&
        !pos->LockUnlockPosition(m_run.Daten().PakIdNr, m_run.Daten().PapIdNr, 3, false, text)) {
        Pesora().LogWarning(
            QStringLiteral("Position %1 nicht entsperrt: %2").arg(m_run.Daten().PapIdNr).arg(text));
    }
}

void TWaageBigBagView::StartAuftrag(int AIndex) {
    TKalvioModul& modul = *WiegeModul();
    TvykWaageBigBag& waage = *WaageBigBag();
    TvykLbsListe* lbs = modul.LbsListe();
    TvykPaPosListe* pos = modul.PaPosListe();
    if (lbs == nullptr || pos == nullptr) {
        Verweigere(QStringLiteral("Keine Auftragsdaten geladen!"));
        return;
    }
    bool ok = false;
    const int referenz = waage.SSDB_PLS_SND().Lagerort(AIndex).Mirror_Chargencode().toInt(&ok);
    const int lzrIdNr = ok ? referenz : 0;
    const int lpIdNr = KonfigurierterLagerplatz(modul.Config(), AIndex);
    const QString code = QStringLiteral("10") + TvykStringFunctions::PadL(QString::number(lzrIdNr),
                                                                          10, QStringLiteral("0"));

    const bool geladen = lbs->Load(lzrIdNr, modul.Config().LoIdNrAbgang, lpIdNr, nullptr, false);
    const TvykMemTable* zeilen = lbs->dsLbs();
    if (!geladen || zeilen == nullptr || !zeilen->Active() || zeilen->IsEmpty()) {
        Verweigere(QStringLiteral("LZR-ID \"%1\" nicht gefunden!").arg(lzrIdNr));
        return;
    }
    // The date of the batch the run books (the list stands on it after loading).
    const QDate lewDatum = zeilen->CurrentRecord().Value(LbsColumns::lew_datum).toDate();
    if (const std::optional<QString> abgelaufen = CheckAbgelaufen(lewDatum, QDate::currentDate())) {
        Verweigere(*abgelaufen);
        return;
    }
    if (lbs->ChargenDatumMin().isValid() && lewDatum > lbs->ChargenDatumMin()) {
        Verweigere(QStringLiteral("Es gibt Referenzen (LZR-ID: %1) mit einem geringeren Datum!")
                       .arg(lbs->CharegeDatumMinLzr()));
        return;
    }
    if (lbs->MengeFV() <= 0) {
        QString text = QStringLiteral("Es ist kein Bestand auf diesem Lagerplatz!");
        if (pos->LpIdNrFix() > 0) {
            text += QStringLiteral("\r\nLagerplatz: ") + pos->LpKz();
        }
        Verweigere(text);
        return;
    }
    if (!pos->SucheArtikel(lbs->ArtikelNr(), code, 3)) {
        Verweigere(
            QStringLiteral("Der Artikel \"%1\" ist nicht in der Rezeptur!").arg(lbs->ArtikelNr()));
        return;
    }
    const int pakIdNr = pos->PakIdNr();
    const int papIdNr = pos->PapIdNr();
    m_run.SetPosition(pakIdNr, papIdNr);
    // The weighing is saved with the stock line the line doses from.
    m_run.SetCharge(lzrIdNr, lbs->LbsIdNr(), lbs->LpIdNr());

    double menge = pos->MengeOffen();
    if (FbMitMengenEingabe) {
        if (!TInputForm::ExecuteGewicht(menge)) {
            Verweigere(QString());  // cancelled: nothing to say
            return;
        }
        if (menge > pos->MengeOffen()) {
            Verweigere(QStringLiteral("Die eingegebene Menge überschreitet die offene Menge!"));
            return;
        }
    }
    if (menge <= 0) {
        Verweigere(QStringLiteral("Die Menge muss größer als 0 sein!"));
        return;
    }
    QString lockText;
    if (!pos->LockUnlockPosition(pakIdNr, papIdNr, 3, true, lockText)) {
        // A refusal brings the server's reason; a failed command its error.
        Verweigere(!lockText.isEmpty()
                       ? lockText
                       : QStringLiteral("Die Position konnte nicht gesperrt werden.\r\n") +
                             pos->LastError());
        return;
    }
    m_positionGesperrt = true;
    // The position the run doses, read by its id: the grid's cursor may stand
    // on another row meanwhile.
    const std::optional<TPositionZeile> zeile = FindePosition(*pos, papIdNr);
    if (zeile && zeile->Allergen == QStringLiteral("A")) {
        ShowMessagePanel(QStringLiteral("ACHTUNG! Allergene!"), true);
    }
    if (menge > lbs->MengeFV()) {
        ShowMessagePanel(QStringLiteral("Menge des Lagerbestandes reicht nicht aus!\r\n"
                                        "Bestand Lagerplatz (%1) : %2\r\n"
                                        "Gesamtbestand LZR-ID (%3): %4")
                             .arg(lbs->LpKz(), Zahl(lbs->MengeFV()))
                             .arg(lzrIdNr)
                             .arg(Zahl(lbs->MengeFV_LzrGesamt())),
                         true);
    }
    if (!zeile || zeile->WsStatus > 1) {
        const QString artbez = zeile ? zeile->ArtBez : pos->ArtikelBez();
        Verweigere(QStringLiteral("Der Artikel \"%1\" wurde bereits fertig gewogen!").arg(artbez),
                   false);
        return;
    }
    m_startMengeFV = lbs->MengeFV();
    if (!SendeSollwert(AIndex, menge)) {
        return;
    }
    // Step 2 keeps this view.
    actNextExecute();
}

void TWaageBigBagView::StartManuellAbfuellen(int AIndex) {
    TKalvioModul& modul = *WiegeModul();
    const TvykLagerort_RCV& platz = WaageBigBag()->SSDB_PLS_RCV().Lagerort(AIndex);
    const std::optional<TBestandZeile> bestand =
        FindeBestand(modul.Lagerbestaende(), platz.LzrIdNr, platz.LbsIdNr);
    if ((bestand ? bestand->Menge : 0.0) < kMindestBestandManuell) {
        Verweigere(
            QStringLiteral("Für den Artikel gibt ist der Lagerbestand zu gering (unter 0,1 KG)!"));
        return;
    }
    switch (TLagerplatzAuswahlForm::LagerplatzAuswahl()) {
        case TLagerplatzAuswahlForm::kBPlatz:
            FiLpIdNrUmbuchen = modul.Config().BigBagManuellZielLpB;
            break;
        case TLagerplatzAuswahlForm::kCPlatz: {
            const int cPlatz = modul.Lagerbestaende() != nullptr
                                   ? modul.Lagerbestaende()->GetLagerplatz4ArtikelNrInLagerort(
                                         platz.ArtikelNr, modul.Config().LoIdNrC)
                                   : 0;
            FiLpIdNrUmbuchen = cPlatz != 0 ? cPlatz : modul.Config().BigBagManuellZielLpC;
            break;
        }
        default:
            Verweigere(QString());
            return;
    }
    double menge = 0.0;
    if (!TInputForm::ExecuteGewicht(menge)) {
        Verweigere(QString());
        return;
    }
    if (menge <= 0) {
        Verweigere(QStringLiteral("Die Menge muss größer als 0 sein!"));
        return;
    }
    SendeSollwert(AIndex, menge);
}

void TWaageBigBagView::StartLeerfahren(int AIndex) {
    SendeSollwert(AIndex, kLeerfahrenSollwert);
}

bool TWaageBigBagView::SendeSollwert(int AIndex, double ASollwert) {
    TvykWaageBigBag& waage = *WaageBigBag();
    // The note goes first: a crash before the line's answer still leaves the
    // trace of a started dose for the order list.
    const TvykFunctionResult notiz = m_run.NotiereStart();
    if (!notiz.Success) {
        Verweigere(QStringLiteral("Die Arbeitsnotiz konnte nicht geschrieben werden, es wird nicht "
                                  "dosiert.\r\n") +
                   notiz.Info);
        return false;
    }
    const TvykLagerort_RCV& platz = waage.SSDB_PLS_RCV().Lagerort(AIndex);
    const TvykFunctionResult gesendet = waage.DoDosierung_Step1(
        AIndex, ASollwert, platz.GF_Umschaltung, platz.Nachlauf, platz.Grobstrom, platz.Feinstrom);
    if (!gesendet.Success) {
        Verweigere(QStringLiteral("Die Dosierung konnte nicht gestartet werden.\r\n") +
                   gesendet.Info);
        return false;
    }
    m_run.Started();
    UpdateWiegungAbbrechen();
    return true;
}

// ---------------------------------------------------------------------------
// The end of a run

void TWaageBigBagView::DoWiegungFinished(QObject* /*ASender*/,
                                         const TvykBigBagDosingResult& AResult) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageBigBagView.DoWiegungFinished"));
    // Taken once: a repeated or stray notice finds the run no longer waiting.
    if (!m_run.TakeFinish(AResult.Lagerort)) {
        Pesora().LogMessage(
            QStringLiteral("Fertigmeldung von Lagerort %1 ohne wartende Dosierung übergangen")
                .arg(AResult.Lagerort));
        return;
    }
    UpdateWiegungAbbrechen();
    if (AResult.Istgewicht_Dosierung <= 0) {
        BeendeOhneMenge();
    } else if (m_run.Daten().Modus == TvykBigBagModus::bbmWiegung) {
        BestaetigeAuftrag(AResult);
    } else {
        BucheBestand(AResult);
    }
}

void TWaageBigBagView::MeldeVorherigeDosis() {
    if (const std::optional<QString> text = m_run.NimmVorherigeDosis()) {
        ShowMessagePanel(*text, true);
    }
}

QString TWaageBigBagView::DosisText(double AGewicht) const {
    const TBigBagRunDaten& daten = m_run.Daten();
    return QStringLiteral("%1 KG aus BigBag %2 (LZR-ID %3)")
        .arg(FormatMenge(AGewicht))
        .arg(daten.Lagerort + 1)
        .arg(daten.LzrIdNr);
}

void TWaageBigBagView::BigBagLog(const QString& AText) {
    const TBigBagRunDaten& daten = m_run.Daten();
    WiegeModul()->WriteToLogFile(AText + QStringLiteral(" Platz: %1 LzrIdNr: %2 LbsIdNr: %3 "
                                                        "PaIdNr: %4 PapIdNr: %5")
                                             .arg(daten.Lagerort)
                                             .arg(daten.LzrIdNr)
                                             .arg(daten.LbsIdNr)
                                             .arg(daten.PakIdNr)
                                             .arg(daten.PapIdNr));
}

void TWaageBigBagView::BestaetigeAuftrag(const TvykBigBagDosingResult& AResult) {
    TKalvioModul& modul = *WiegeModul();
    TvykPaPosListe* pos = modul.PaPosListe();
    actPrint->setEnabled(false);
    const double gewicht = AResult.Istgewicht_Dosierung;
    const double ueber = TvykMathFunctions::Round(gewicht, kVergleichStellen) -
                         TvykMathFunctions::Round(m_startMengeFV, kVergleichStellen);
    const double korrektur = ueber > 0 ? ueber : 0.0;
    // The band is judged on the position as it stood before this weighing.
    double diff = 0.0;
    QColor farbe;
    m_ausserBand = !(pos != nullptr && pos->CheckToleranz(gewicht, diff, farbe));
    m_run.Dosiert(gewicht, AResult.Tara, korrektur);
    const TSpeichernWiegungResult gespeichert = m_run.Speichere(*m_speicher);
    // The material is dosed: the run on the line ends whatever was saved.
    const bool beendet = WaageBigBag()->DoDosierung_Step3();
    if (!beendet) {
        BigBagLog(QStringLiteral("Ende der Dosierung nicht angenommen"));
    }
    NachDemSpeichern(gespeichert, beendet);
}

void TWaageBigBagView::NachDemSpeichern(const TSpeichernWiegungResult& AGespeichert,
                                        bool ABeendet) {
    TKalvioModul& modul = *WiegeModul();
    TvykPaPosListe* pos = modul.PaPosListe();
    if (!AGespeichert.Saved()) {
        HalteUngespeichert(AGespeichert);
        return;
    }
    m_positionGesperrt = false;  // the saved weighing ends the position's lock
    QStringList fehler;
    if (!AGespeichert.Success()) {
        fehler << AGespeichert.Info;
    } else if (!AGespeichert.PakStatusGelesen) {
        fehler << QStringLiteral("Der Auftragsstatus konnte nicht gelesen werden.");
    }
    if (!ABeendet) {
        fehler << kEndeNichtAngenommenText;
    }
    // Saved: nothing is left to book by hand, whatever else failed.
    m_run.Ended();
    const TBigBagAutomatik::TSchritt schritt = m_automatik.Bestaetigt(m_ausserBand);
    actPrev->setEnabled(true);
    actPrint->setEnabled(true);
    UpdateWiegungAbbrechen();
    if (!fehler.isEmpty()) {
        ShowMessagePanel(fehler.join(QStringLiteral("\r\n")), true);
    }
    // The positions as the server has them now; only open ones are shown.
    if (pos != nullptr) {
        pos->Load(m_run.Daten().PakIdNr, modul.Config().ViewModus());
    }
    actPrevExecute();
    const bool keineOffen = pos == nullptr || pos->dsPap() == nullptr || pos->dsPap()->IsEmpty();
    if (keineOffen) {
        m_automatik.Beenden();
        ZeigeAutomatikStand();
        actPrevExecute();
        return;
    }
    if (schritt == TBigBagAutomatik::TSchritt::Planen) {
        m_automatikTimer.start();
    }
    ZeigeAutomatikStand();
}

void TWaageBigBagView::HalteUngespeichert(const TSpeichernWiegungResult& AGespeichert) {
    // The dose stays on record, on screen and locked to its position until it
    // is saved or the operator gives it up for booking by hand.
    BigBagLog(QStringLiteral("Wiegung nicht gespeichert Menge: %1")
                  .arg(FormatMenge(m_run.Daten().Gewicht)));
    actPrev->setEnabled(false);
    actPrint->setEnabled(true);
    UpdateWiegungAbbrechen();
    UpdateLagerortButtons();
    ShowMessagePanel(AGespeichert.Info + QStringLiteral("\r\n\r\n") + UngespeichertText(), true);
}

QString TWaageBigBagView::UngespeichertText() const {
    return QStringLiteral("Nicht gespeichert: ") + DosisText(m_run.Daten().Gewicht) +
           QStringLiteral(
               ".\r\n\"Bestätigung mit Etikettendruck\" speichert erneut, \"Wiegung "
               "abbrechen\" lässt die Menge zum manuellen Buchen stehen.");
}

void TWaageBigBagView::WiederholeSpeichern() {
    if (!m_run.TakeRepeat()) {
        return;
    }
    actPrint->setEnabled(false);
    // The same weighing as the first attempt (its own position and stock
    // line): an earlier save whose outcome is not known is found, not booked
    // a second time.
    TSpeichernWiegungResult gespeichert = m_run.Speichere(*m_speicher);
    if (gespeichert.MussEntscheiden) {
        // The earlier attempt cannot be checked and its window is over: the
        // operator sends it again, gives it up or keeps it held.
        ShowMessagePanel(gespeichert.Info, true);
        if (AskOperator(gespeichert.Frage)) {
            WiegeModul()->OffeneSpeicherungErneutSenden();
            m_run.TakeRepeat();
            gespeichert = m_run.Speichere(*m_speicher);
        } else if (AskOperator(AusgangTexte::FrageAufgeben(
                       WiegeModul()->OffeneSpeicherungBeschreibung()))) {
            VerwirfUngespeichert();
            return;
        }
    }
    if (gespeichert.Saved()) {
        BigBagLog(
            QStringLiteral("Wiegung nachgeholt Menge: %1").arg(FormatMenge(m_run.Daten().Gewicht)));
    }
    NachDemSpeichern(gespeichert, true);
}

void TWaageBigBagView::VerwirfUngespeichert() {
    TKalvioModul& modul = *WiegeModul();
    const TBigBagRunDaten daten = m_run.Daten();
    TSpeichernWiegungResult gefunden;
    const TBigBagAufgabe ausgang = m_run.GiveUp(*m_speicher, gefunden);
    if (ausgang == TBigBagAufgabe::Keine) {
        return;
    }
    if (ausgang == TBigBagAufgabe::Gespeichert) {
        BigBagLog(
            QStringLiteral("Wiegung doch gespeichert Menge: %1").arg(FormatMenge(daten.Gewicht)));
        NachDemSpeichern(gefunden, true);
        return;
    }
    // The note stays: the order list asks for the booking by hand.
    const bool ungewiss = ausgang == TBigBagAufgabe::Ungewiss;
    BigBagLog(QStringLiteral("Wiegung verworfen, manuell buchen%1 Menge: %2")
                  .arg(ungewiss ? QStringLiteral(" (Speicherung ungewiss)") : QString(),
                       FormatMenge(daten.Gewicht)));
    UnlockPosition();
    actPrint->setEnabled(false);
    actPrev->setEnabled(true);
    UpdateWiegungAbbrechen();
    AutomatikOhneDosierung();
    const QString manuell =
        QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: %1").arg(daten.PakIdNr);
    ShowMessagePanel(ungewiss ? QStringLiteral("Wiegung abgebrochen: ") + DosisText(daten.Gewicht) +
                                    QStringLiteral(".\r\n") + kBigBagUngewissText +
                                    QStringLiteral("\r\n") + manuell
                              : QStringLiteral("Die Wiegung wurde nicht gespeichert: ") +
                                    DosisText(daten.Gewicht) + QStringLiteral(".\r\n") + manuell,
                     true);
    if (TvykPaPosListe* pos = modul.PaPosListe()) {
        pos->Load(daten.PakIdNr, modul.Config().ViewModus());
    }
    actPrevExecute();
}

void TWaageBigBagView::BucheBestand(const TvykBigBagDosingResult& AResult) {
    TKalvioModul& modul = *WiegeModul();
    TvykWaageBigBag& waage = *WaageBigBag();
    TvykLagerbestaende* lager = modul.Lagerbestaende();
    // The batch noted at the start: the line may have cleared the place
    // (running empty) before it reported the run finished.
    const int lzrIdNr = m_run.Daten().LzrIdNr;
    const int lbsIdNr = m_run.Daten().LbsIdNr;
    const double dosiert =
        TvykMathFunctions::Round(AResult.Istgewicht_Dosierung, kVergleichStellen);
    const TBestandZeile zeile = FindeBestand(lager, lzrIdNr, lbsIdNr).value_or(TBestandZeile{});
    m_run.Dosiert(dosiert, AResult.Tara);

    QString fehler;
    bool gebucht = lager != nullptr;
    if (gebucht && dosiert > zeile.Menge) {
        // The line dosed more than the stock held: the overdose is added first.
        gebucht = lager->DoBestandKorrigieren(
            lzrIdNr, lbsIdNr, TvykMathFunctions::Round(dosiert - zeile.Menge, kVergleichStellen));
        if (!gebucht) {
            fehler = QStringLiteral("Die Bestandskorrektur ist fehlgeschlagen");
        }
    }
    if (gebucht) {
        if (m_run.Daten().Modus == TvykBigBagModus::bbmManuelAbfuellen) {
            gebucht = lager->DoArtikelUmbuchen(lzrIdNr, lbsIdNr, zeile.LoIdNr, zeile.LpIdNr, 0,
                                               FiLpIdNrUmbuchen, dosiert);
            if (!gebucht) {
                fehler = QStringLiteral("Die Umbuchung ist fehlgeschlagen");
            }
        } else {
            gebucht = lager->DoArtikelManuellAbbuchen(lzrIdNr, lbsIdNr, zeile.LoIdNr, zeile.LpIdNr,
                                                      dosiert);
            if (!gebucht) {
                fehler = QStringLiteral("Die Abbuchung ist fehlgeschlagen");
            }
        }
    } else if (fehler.isEmpty()) {
        fehler = QStringLiteral("Keine Lagerdaten geladen");
    }
    // The material is dosed: the run on the line ends in any case; the note
    // stays when the booking failed, so the order list reports it.
    const bool beendet = waage.DoDosierung_Step3();
    if (gebucht) {
        m_run.Ended();
    } else {
        m_run.EndedUnbooked();
        BigBagLog(fehler + QStringLiteral(" Menge: %1").arg(FormatMenge(dosiert)));
    }
    if (!beendet) {
        BigBagLog(QStringLiteral("Ende der Dosierung nicht angenommen"));
    }
    actPrev->setEnabled(true);
    QStringList texte;
    if (!fehler.isEmpty()) {
        texte << fehler + QStringLiteral(" (%1 KG). Die Buchung muss nachgeholt werden.")
                              .arg(FormatMenge(dosiert));
        if (lager != nullptr && !lager->LastError().isEmpty()) {
            texte << lager->LastError();
        }
    }
    if (!beendet) {
        texte << kEndeNichtAngenommenText;
    }
    if (!texte.isEmpty()) {
        ShowMessagePanel(texte.join(QStringLiteral("\r\n")), true);
    }
    actPrevExecute();
}

void TWaageBigBagView::BeendeOhneMenge() {
    // A run cancelled before anything was dosed: nothing to save or book.
    const bool beendet = WaageBigBag()->DoDosierung_Step3();
    UnlockPosition();
    m_run.Ended();  // nothing went out: the note is cleared
    actPrev->setEnabled(true);
    AutomatikOhneDosierung();
    QString text =
        QStringLiteral("Die Dosierung wurde ohne Menge beendet, es wurde nichts gebucht.");
    if (!beendet) {
        text += QStringLiteral("\r\n") + kEndeNichtAngenommenText;
    }
    ShowMessagePanel(text, true);
    if (m_run.Daten().Modus != TvykBigBagModus::bbmWiegung || Step() > 1) {
        actPrevExecute();
    }
}

void TWaageBigBagView::DoRunAborted(QObject* /*ASender*/, const QString& AReason,
                                    const TvykBigBagDosingResult& AStand) {
    const double dosiert = TvykMathFunctions::Round(AStand.Istgewicht_Dosierung, kVergleichStellen);
    // Material that went out stays on record, since nothing books it.
    if (!m_run.Aborted(dosiert, AStand.Tara)) {
        return;
    }
    QString text = AReason;
    if (dosiert > 0) {
        BigBagLog(QStringLiteral("Dosierung verloren, nicht gebucht Menge: %1 (%2)")
                      .arg(FormatMenge(dosiert), AReason));
        text += QStringLiteral(
                    "\r\nEs wurden %1 KG dosiert (zuletzt gelesenes Gewicht) und "
                    "nicht gebucht. Die Menge muss eventuell manuell gebucht "
                    "werden.")
                    .arg(FormatMenge(dosiert));
    } else {
        BigBagLog(QStringLiteral("Dosierung ohne Menge beendet (%1)").arg(AReason));
    }
    UnlockPosition();
    actPrev->setEnabled(true);
    UpdateLagerortButtons();
    UpdateWiegungAbbrechen();
    AutomatikOhneDosierung();
    ShowMessagePanel(text, true);
    // An order run showed step 2: back to the positions.
    if (m_run.Daten().Modus == TvykBigBagModus::bbmWiegung && Step() > 1) {
        actPrevExecute();
    }
}

void TWaageBigBagView::actPrintExecute() {
    // The confirm itself runs from the finished notice; the operator's tap
    // repeats the save of a dose whose save failed.
    if (m_run.Unsaved()) {
        WiederholeSpeichern();
    }
}

void TWaageBigBagView::actWiegungAbbrechenExecute() {
    TvykWaageBigBag* waage = WaageBigBag();
    if (m_run.Unsaved()) {
        VerwirfUngespeichert();
        return;
    }
    if (waage == nullptr || !m_run.AwaitsFinish()) {
        return;
    }
    if (!waage->DoDosierung_Cancel()) {
        ShowMessagePanel(QStringLiteral("Die Anlage hat den Abbruch nicht angenommen."), true);
    }
}

void TWaageBigBagView::UpdateWiegungAbbrechen() {
    const bool wartet = m_run.AwaitsFinish();
    actWiegungAbbrechen->setEnabled(wartet || m_run.Unsaved());
    const int sekunden =
        WiegeModul() != nullptr ? WiegeModul()->Config().BigBagFertigWarnungSekunden : 0;
    if (!wartet) {
        m_fertigWarnung.stop();
        m_fertigWarnungFaellig = false;
    } else if (sekunden > 0 && !m_fertigWarnung.isActive() && !m_fertigWarnungFaellig) {
        m_fertigWarnung.start(sekunden * 1000);
    }
    UpdateHinweis();
}

void TWaageBigBagView::UpdateHinweis() {
    TvykWaageBigBag* waage = WaageBigBag();
    // One short line: the weighing panel shrinks on small screens.
    QString text;
    if (m_run.Unsaved()) {
        text = QStringLiteral("Nicht gespeichert: %1 KG aus BigBag %2. Bitte erneut bestätigen.")
                   .arg(FormatMenge(m_run.Daten().Gewicht))
                   .arg(m_run.Daten().Lagerort + 1);
    } else if (waage != nullptr && waage->EndeOffen()) {
        text = QStringLiteral(
                   "Die Anlage hält die Dosierung noch (Status %1); das Ende wird "
                   "wiederholt.")
                   .arg(waage->SSDB_PLS_SND().Status());
    } else if (m_fertigWarnungFaellig && m_run.AwaitsFinish()) {
        text = QStringLiteral(
            "Keine Fertigmeldung der Anlage: mit \"Wiegung abbrechen\" "
            "beenden.");
    }
    if (lblHinweis->text() != text) {
        lblHinweis->setText(text);
    }
}

// ---------------------------------------------------------------------------
// The automatic run

void TWaageBigBagView::actAutomatischWiegenExecute() {
    // The button keeps its state into the other sub-modes; the automatic run
    // doses an order's positions only, never fills by hand or runs empty.
    if (Modus() != TvykBigBagModus::bbmWiegung) {
        return;
    }
    if (m_automatik.Start() != TBigBagAutomatik::TSchritt::Planen) {
        return;
    }
    ZeigeAutomatikStand();
    m_automatikTimer.start();
}

void TWaageBigBagView::actAutomatischWiegenBreakExecute() {
    m_automatik.Abbrechen();
    if (!m_automatik.Laeuft()) {
        m_automatikTimer.stop();
    }
    ZeigeAutomatikStand();
}

void TWaageBigBagView::NaechsterAutomatikPlatz() {
    if (!m_automatik.Laeuft()) {
        ZeigeAutomatikStand();
        return;
    }
    // A message or a step change still under way: try again a step later, so
    // the place never starts inside another wait.
    if (MessageWaiting() || AnyViewBusy() || !m_run.Idle()) {
        m_automatikTimer.start();
        return;
    }
    // The next place starts once the line reports itself idle again after the
    // end of the last run; its data notices bring the run back here.
    if (!AnlageBereit()) {
        m_automatikWartetAufAnlage = true;
        if (!m_automatikBereitFrist.isActive()) {
            m_automatikBereitFrist.start();
        }
        return;
    }
    m_automatikWartetAufAnlage = false;
    m_automatikBereitFrist.stop();
    const std::optional<int> platz = m_automatik.Weiter(BigBagFreiePlaetze(AnlagenLage()));
    ZeigeAutomatikStand();
    if (platz) {
        DoLagerortMethode1(*platz);
    }
}

bool TWaageBigBagView::AnlageBereit() const {
    TvykWaageBigBag* waage = WaageBigBag();
    return waage != nullptr && (waage->Online() || waage->TestModus()) && waage->PlcGelesen() &&
           !waage->DosingActive() && !waage->EndeOffen() && waage->SSDB_PLS_SND().Status() == 0;
}

void TWaageBigBagView::AutomatikAnlageNichtBereit() {
    if (!m_automatikWartetAufAnlage || !m_automatik.Laeuft()) {
        return;
    }
    m_automatikWartetAufAnlage = false;
    m_automatik.Abbrechen();
    ZeigeAutomatikStand();
    TvykWaageBigBag* waage = WaageBigBag();
    ShowMessagePanel(QStringLiteral("Die Anlage ist nicht bereit für den nächsten Platz (Status "
                                    "%1). Die Automatik wurde beendet.")
                         .arg(waage != nullptr ? waage->SSDB_PLS_SND().Status() : -1),
                     true);
}

void TWaageBigBagView::AutomatikOhneDosierung() {
    if (m_automatik.Verweigert() == TBigBagAutomatik::TSchritt::Beendet) {
        ZeigeAutomatikStand();
    }
}

void TWaageBigBagView::ZeigeAutomatikStand() {
    FbAutomatikModus = m_automatik.Laeuft();
    FbAutomatikModusWait = m_automatik.Wartet();
    FbAutomatikModusBreak = m_automatik.Abbruch();
    // "Zurück" stays off for the whole automatic run.
    if (FbAutomatikModus) {
        actPrev->setEnabled(false);
    } else if (m_run.Idle()) {
        actPrev->setEnabled(true);
    }
    UpdateLagerortButtons();
}
