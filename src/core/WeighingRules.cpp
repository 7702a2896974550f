/*
 * Turns scale readings into verdicts, colours and German operator texts. BewerteLesung derives the
 * net weight, checks it against the limit from BestandsGrenze and passes it to PruefeToleranz for
 * the band. CanPrint applies the same stock limit and tare minimum before a weighing is saved. The
 * functions keep no state between calls.
 */
#include "core/WeighingRules.h"

#include "core/PaPosListe.h"
#include "core/ScanRules.h"
#include "foundation/GermanLocale.h"
#include "foundation/MathFunctions.h"

#include <QLocale>

TToleranzErgebnis PruefeToleranz(const TPositionsMengen& APos, double ANetto) {
    TToleranzErgebnis ergebnis;
    if (ANetto == 0.0) {
        return ergebnis;
    }
    const double gesamt = APos.MengeGewogen + ANetto;
    ergebnis.InToleranz = TvykPaPosListe::IsInBand(APos.ToleranzMin, gesamt, APos.ToleranzMax);
    ergebnis.Farbe = ergebnis.InToleranz ? TWiegeFarben::Gruen : TWiegeFarben::Rot;
    // Negative once the demand is exceeded: demand 10, weighed 6, net 4.5 gives -0.5.
    ergebnis.Differenz = APos.MengeBedarf - gesamt;
    return ergebnis;
}

double AnzeigeDifferenz(const TPositionsMengen& APos, double ANetto) {
    return APos.MengeBedarf - (APos.MengeGewogen + ANetto);
}

double BestandsGrenze(double AMengeFV, double AToleranzBestand) {
    // The extra 0.0001 keeps a net weight equal to stock plus tolerance from failing on binary
    // rounding: 10 + 0.5 gives 10.5001.
    return TvykMathFunctions::Round(AMengeFV + AToleranzBestand + 0.0001, 4);
}

TLesungsBewertung BewerteLesung(const TLesung& ALesung) {
    TLesungsBewertung bewertung;
    bewertung.Netto = ALesung.Brutto - ALesung.Tara;
    // The correction starts at the bare stock, the warning only past the limit: with stock 10 and
    // tolerance 0.5, net 10.3 gives a correction of 0.3 and no warning.
    if (ALesung.ChargeGeladen && bewertung.Netto > ALesung.MengeFV) {
        bewertung.Korrektur = bewertung.Netto - ALesung.MengeFV;
        if (bewertung.Netto > BestandsGrenze(ALesung.MengeFV, ALesung.ToleranzBestand)) {
            bewertung.Bestandswarnung = MsgBestandReichtNicht(ALesung.MengeFV);
        }
    }
    bewertung.Toleranz = PruefeToleranz(ALesung.Position, bewertung.Netto);
    bewertung.Hintergrund = bewertung.Toleranz.Farbe == TWiegeFarben::Gruen ? TWiegeFarben::Schwarz
                                                                            : TWiegeFarben::Weiss;
    // Must follow the band colouring, since a tare that is too low overrides black or white.
    if (ALesung.MinimumTara > 0 && ALesung.Tara < ALesung.MinimumTara) {
        bewertung.Hintergrund = TWiegeFarben::Rot;
    }
    return bewertung;
}

bool CanPrint(const TDruckBedingung& ABedingung) {
    // The lower bound is not tested, so a partial weighing below ToleranzMin can be saved.
    return ABedingung.Stabil && ABedingung.TaraGenommen && ABedingung.Netto > 0 &&
           TvykPaPosListe::NotAbove(ABedingung.MengeGewogen + ABedingung.Netto,
                                    ABedingung.ToleranzMax) &&
           ABedingung.Netto <= BestandsGrenze(ABedingung.MengeFV, ABedingung.ToleranzBestand) &&
           !ABedingung.Barcode.isEmpty() &&
           (ABedingung.MinimumTara <= 0 || ABedingung.Tara >= ABedingung.MinimumTara);
}

TvykFunctionResult PruefeMinimumTara(std::optional<double> AGewichtKg, double AMinimumTara) {
    if (AMinimumTara <= 0) {
        return TvykFunctionResult::Ok();
    }
    // Tested after the minimum, so a missing reading blocks only where a tare is demanded; it also
    // guards the dereference below.
    if (!AGewichtKg) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Waage liefert keinen Wert! Bitte Waage prüfen."));
    }
    if (*AGewichtKg >= AMinimumTara) {
        return TvykFunctionResult::Ok();
    }
    return TvykFunctionResult::Failed(QStringLiteral("Taragewicht von ") +
                                      FormatMenge(AMinimumTara) +
                                      QStringLiteral(" unterschritten"));
}

int WaageInBenutzung(int ADeviceNrActive, bool AActive1, bool AActive2) {
    // There is no fallback to the other scale: number 2 with only scale 1 active gives 0.
    if (ADeviceNrActive == 1 && AActive1) {
        return 1;
    }
    if (ADeviceNrActive == 2 && AActive2) {
        return 2;
    }
    return 0;
}

QString MsgKeineWaage(bool AActive1, bool AActive2) {
    if (!AActive1 && !AActive2) {
        return QStringLiteral("Keine Waage konfiguriert!");
    }
    if (!AActive1) {
        return QStringLiteral("Waage 1 ist nicht aktiv!\r\nBitte Waage 1 konfigurieren.");
    }
    return QStringLiteral("Keine Waage ausgewählt!");
}

QString MsgBestandReichtNicht(double AMengeFV) {
    const QLocale& german = vykGermanLocaleWithoutGrouping();
    // Padded on the left to eight characters with a decimal comma: 12.5 becomes "  12,500".
    return QStringLiteral("Lagerbestand %1 reicht nicht!")
        .arg(german.toString(AMengeFV, 'f', 3), 8);
}
