#pragma once

#include "foundation/FunctionResult.h"

#include <QColor>
#include <QString>

#include <optional>

// The rules of the scale view: how one reading is judged, when a weighing may be
// saved, whether the tare on the scale is enough to start, and which scale is in
// use. Plain functions over value records; all weights in kilograms.

// Colours of the weighing area and the chart.
namespace TWiegeFarben {
inline const QColor Gruen{0x00, 0x80, 0x00};  // inside the band
inline const QColor Rot{0xFF, 0x00, 0x00};    // outside the band / tare too low
inline const QColor Weiss{0xFF, 0xFF, 0xFF};  // no judgement (net 0)
inline const QColor Schwarz{0x00, 0x00, 0x00};
}  // namespace TWiegeFarben

// The current position's quantities and band.
struct TPositionsMengen {
    double MengeBedarf = 0.0;
    double MengeGewogen = 0.0;
    double ToleranzMin = 0.0;
    double ToleranzMax = 0.0;
};

struct TToleranzErgebnis {
    bool InToleranz = false;
    // Demand minus the total with this weight; none for a net weight of 0.
    std::optional<double> Differenz;
    QColor Farbe = TWiegeFarben::Weiss;
};

// What "Differenz" shows: the demand minus the total with this net weight. With
// no net weight yet it is what is still open, never a false "reached".
double AnzeigeDifferenz(const TPositionsMengen& APos, double ANetto);

// Judges a net weight against the band: the weighed total (so far plus this)
// within both bounds, inclusive, is green, else red; exactly 0 is not judged.
TToleranzErgebnis PruefeToleranz(const TPositionsMengen& APos, double ANetto);

// Everything one reading is judged on.
struct TLesung {
    double Brutto = 0.0;         // the reading
    double Tara = 0.0;           // the software tare
    bool ChargeGeladen = false;  // a scanned batch is loaded
    double MengeFV = 0.0;        // its free stock
    double ToleranzBestand = 0.0;
    double MinimumTara = 0.0;
    TPositionsMengen Position;
};

struct TLesungsBewertung {
    double Netto = 0.0;
    double Korrektur = 0.0;  // what the net weight takes beyond the free stock
    // The stock warning text; none while the stock (with its tolerance) suffices.
    std::optional<QString> Bestandswarnung;
    TToleranzErgebnis Toleranz;
    // Background of the weighing area: black inside the band, white otherwise,
    // red while the tare is below the minimum.
    QColor Hintergrund = TWiegeFarben::Weiss;
};

// The highest net weight the free stock allows: stock plus its tolerance.
double BestandsGrenze(double AMengeFV, double AToleranzBestand);

// Judges one reading. Without a loaded batch only net weight and tare count.
TLesungsBewertung BewerteLesung(const TLesung& ALesung);

// Everything the saving of a weighing depends on.
struct TDruckBedingung {
    bool Stabil = false;        // the scale reports a stable reading
    bool TaraGenommen = false;  // the tare was taken from a stable reading
    double Netto = 0.0;
    double MengeGewogen = 0.0;
    double ToleranzMax = 0.0;
    double MengeFV = 0.0;
    double ToleranzBestand = 0.0;
    QString Barcode;
    double Tara = 0.0;
    double MinimumTara = 0.0;
};

// May the weighing be saved: a stable reading over a taken tare, a positive net
// weight, the total within the upper bound, the stock (with its tolerance)
// sufficient, a barcode scanned and the tare at least the minimum.
bool CanPrint(const TDruckBedingung& ABedingung);

// May the scale view be entered: the reading of the started scale (in kg) must
// reach the minimum tare. With a minimum of 0 or below the tare plays no part.
// Without a reading since the start the operator is told that.
TvykFunctionResult PruefeMinimumTara(std::optional<double> AGewichtKg, double AMinimumTara);

// The scale the views use, by number; 0 when the number names no active scale.
int WaageInBenutzung(int ADeviceNrActive, bool AActive1, bool AActive2);
// The operator message when no scale is in use.
QString MsgKeineWaage(bool AActive1, bool AActive2);

// "Lagerbestand %8.3f reicht nicht!" with the free stock.
QString MsgBestandReichtNicht(double AMengeFV);
