#pragma once

#include "core/ConstTypes.h"

#include <QString>
#include <QStringList>

#include <array>

// The rules by which the BigBag view captions, shows and enables its place
// buttons and automatic buttons. A plain function over value records, so that
// every sub-mode can be checked without a line, a list or a window.

constexpr int kBigBagPlaetze = 4;

// One storage place as both block images report it.
struct TBigBagPlatzLage {
    // From the PLC.
    QString MirrorArtikelNr;
    QString MirrorChargencode;
    int Status = -1;
    bool Handmodus = false;
    // From the terminal's own image.
    QString ArtikelNr;
    QString Artikelbezeichnung;
};

struct TBigBagAnlagenLage {
    TvykBigBagModus Modus = TvykBigBagModus::bbmWiegung;
    // The line is online, or the component runs in test mode.
    bool Erreichbar = false;
    std::array<TBigBagPlatzLage, kBigBagPlaetze> Plaetze;
    // Article numbers of the open positions shown.
    QStringList OffeneArtikel;
    // The PLC's status: 1 or more while a run goes on.
    int PlcStatus = -1;
    // An automatic weighing run goes on.
    bool AutomatikLaeuft = false;
    // The view has a dose of its own under way (from its start until the
    // dose is booked): no place may start another, in any sub-mode.
    bool DosierungLaeuft = false;
};

struct TBigBagKnopf {
    QString Caption;
    bool Enabled = false;
    bool Visible = true;
};

struct TBigBagKnoepfe {
    std::array<TBigBagKnopf, kBigBagPlaetze> Haupt;  // main place buttons
    std::array<TBigBagKnopf, kBigBagPlaetze> Zweit;  // second place buttons
    TBigBagKnopf Automatik;                          // "Automatisch \r\nWiegen"
    TBigBagKnopf AutomatikAbbrechen;                 // "Automatik \r\nabbrechen"
    bool WiegePanelVisible = true;
};

// The buttons after a data notice or an activation. What a rule leaves as it
// is (the captions while the line is unreachable, the automatic buttons while
// filling by hand or running empty) is taken from ABisher.
TBigBagKnoepfe BigBagKnoepfe(const TBigBagAnlagenLage& ALage, TBigBagKnoepfe ABisher);

// The places a run may start from now (their main button is enabled), read
// from the line's and the view's state rather than from any control.
std::array<bool, kBigBagPlaetze> BigBagFreiePlaetze(const TBigBagAnlagenLage& ALage);

// Captions of the place buttons of place APlatz (0 to 3) in a sub-mode; the
// second caption is empty where the sub-mode hides the second button.
QString BigBagHauptCaption(TvykBigBagModus AModus, int APlatz);
QString BigBagZweitCaption(TvykBigBagModus AModus, int APlatz);
