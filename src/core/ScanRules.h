#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The rules by which the barcode views read a scanned code and the positions
// view accepts or refuses a scanned goods-receipt reference. Plain functions
// over small value records, so they can be checked without lists or windows.
// Every refusal is the German operator message the view shows.

enum class TBarcodeArt {
    baUnbekannt,    // neither prefix
    baLagerzugang,  // "10" + goods-receipt reference (LZR-ID)
    baWiegung       // "99" + weighing number
};

struct TBarcodeInfo {
    TBarcodeArt Art = TBarcodeArt::baUnbekannt;
    // Characters 3 to 12 as an integer; 0 when they are none.
    int Nummer = 0;
};

// Reads the prefix and the number behind it. A code shorter than twelve
// characters takes what is there; a number that is no integer (or does not fit
// one) reads as 0, which finds nothing.
TBarcodeInfo ReadBarcode(const QString& ABarcode);

// "Kein Artikel- oder Referenznummer "<code>" gefunden!"
QString MsgKeineReferenz(const QString& ABarcode);

// What the stock list reported right after loading a reference.
struct TLbsLadung {
    bool Geladen = false;    // the command succeeded
    int NutzbareZeilen = 0;  // usable stock lines
    double MengeFV_B = 0.0;
    double MengeFV_C = 0.0;
};

// Refusal when the reference has no usable stock here (with the quantities in
// stores B and C when there are any).
std::optional<QString> CheckReferenzGefunden(const TLbsLadung& ALadung, const QString& ABarcode,
                                             int ALzrIdNr);

// The facts the checks after the article search work on: the located position
// and the stock list as it stands after narrowing to the position's fixed place.
struct TScanLage {
    bool PositionGefunden = false;
    int LpIdNrFix = 0;         // the position's fixed storage place; 0 none
    QString PosLpKz;           // its code
    int ZeilenNachFilter = 0;  // usable stock lines after the narrowing
    int LzrIdNr = 0;
    QDate LewDatum;              // receipt date of the current stock line
    QDate ChargenDatumMin;       // oldest batch with free stock; null none
    int CharegeDatumMinLzr = 0;  // its reference
    double MengeFV = 0.0;        // free quantity that can be issued
    QString LbsArtikelNr;        // article of the scanned reference
};

// The expiry check of a scanned stock line, the same for every scan that takes
// stock: a line dated before today is refused with its date, and a line without
// a date, which cannot be shown to be still good, is refused as well.
std::optional<QString> CheckAbgelaufen(const QDate& ALewDatum, const QDate& AHeute);

// The checks of a scanned reference, in the order the operator gets them:
// fixed place, expiry, older batches, stock, recipe. The first refusal, or none.
std::optional<QString> CheckScan(const TScanLage& ALage, const QDate& AHeute);

// "ACHTUNG! Allergene!" when the position's allergen mark is "A".
std::optional<QString> AllergenWarnung(const QString& AAllergen);

// Warning when the open quantity exceeds the free stock at the place.
struct TBestandLage {
    double MengeOffen = 0.0;
    double MengeFV = 0.0;
    double MengeFV_LzrGesamt = 0.0;
    QString LbsLpKz;
    int LzrIdNr = 0;
};
std::optional<QString> MengenWarnung(const TBestandLage& ALage);

// The self-closing note for a position that is already weighed completely.
QString MsgBereitsGewogen(const QString& AArtBez);

// Quantity text of the views: ",0.000" in German form.
QString FormatMenge(double AValue);
// The shortest German decimal form of a number, without grouping.
QString FormatZahlKurz(double AValue);
// A date in the German short form "dd.MM.yyyy".
QString FormatDatum(const QDate& ADate);
