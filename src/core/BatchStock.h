#pragma once

#include <QDate>
#include <QString>

class TvykLbsListe;
class TvykPaPosListe;

// The stock of the scanned batch as the views judge it. When the current
// position has a fixed storage place, the usable batches are narrowed to that
// place and the free quantity, place code and receipt date are those of the
// narrowed batches; otherwise they are the stock list's figures.
struct TChargenBestand {
    bool Geladen = false;     // a reference is loaded
    bool AmFixplatz = false;  // narrowed to the position's fixed place
    int Zeilen = 0;           // usable batches
    double MengeFV = 0.0;
    QString LpKz;
    QDate LewDatum;  // receipt date of the first usable batch; null when none
};

TChargenBestand LeseChargenBestand(TvykLbsListe& ALbs, const TvykPaPosListe& APos);
