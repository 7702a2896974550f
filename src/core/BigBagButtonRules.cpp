/*
 * Derives the captions and states of the place and automatic buttons from a snapshot of the line.
 * BigBagKnoepfe branches on the sub-mode: silo allocation decides each place button itself, while
 * the other sub-modes start with all place buttons disabled and then enable those that qualify.
 * Whatever a branch does not write keeps its value from the record passed in. BigBagFreiePlaetze
 * asks the same rules, so its answer matches the enabled main buttons.
 */
#include "core/BigBagButtonRules.h"

namespace {

// The place holds a confirmed, hung-in BigBag of the article the terminal
// assigned, and the line is not in hand mode.
bool PlatzBereit(const TBigBagPlatzLage& APlatz) {
    // The test for an empty number is needed because two empty numbers would otherwise count as a
    // match.
    return !APlatz.MirrorArtikelNr.isEmpty() && APlatz.MirrorArtikelNr == APlatz.ArtikelNr &&
           !APlatz.Handmodus && APlatz.Status == 2;
}

void SiloBelegung(const TBigBagAnlagenLage& ALage, TBigBagKnoepfe& AKnoepfe) {
    AKnoepfe.Automatik.Visible = false;
    AKnoepfe.Automatik.Enabled = false;
    AKnoepfe.AutomatikAbbrechen.Visible = false;
    AKnoepfe.AutomatikAbbrechen.Enabled = false;
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        const TBigBagPlatzLage& lage = ALage.Plaetze[platz];
        TBigBagKnopf& haupt = AKnoepfe.Haupt[platz];
        TBigBagKnopf& zweit = AKnoepfe.Zweit[platz];
        haupt.Caption = BigBagHauptCaption(ALage.Modus, platz);
        // Free on both sides.
        haupt.Enabled =
            ALage.Erreichbar && lage.MirrorArtikelNr.isEmpty() && lage.Artikelbezeichnung.isEmpty();
        zweit.Caption = BigBagZweitCaption(ALage.Modus, platz);
        zweit.Visible = true;
        // Something is left to clear on either side.
        zweit.Enabled = ALage.Erreichbar &&
                        (lage.MirrorArtikelNr != lage.Artikelbezeichnung ||
                         !lage.MirrorArtikelNr.isEmpty() || !lage.MirrorChargencode.isEmpty());
    }
    AKnoepfe.WiegePanelVisible = false;
}

void Wiegung(const TBigBagAnlagenLage& ALage, TBigBagKnoepfe& AKnoepfe) {
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        AKnoepfe.Haupt[platz].Caption = BigBagHauptCaption(ALage.Modus, platz);
        AKnoepfe.Zweit[platz].Caption = BigBagZweitCaption(ALage.Modus, platz);
        AKnoepfe.Zweit[platz].Visible = true;
    }
    AKnoepfe.Automatik.Visible = true;
    // A dose started by hand is ended first.
    AKnoepfe.Automatik.Enabled = !ALage.AutomatikLaeuft && !ALage.DosierungLaeuft;
    AKnoepfe.AutomatikAbbrechen.Visible = true;
    AKnoepfe.AutomatikAbbrechen.Enabled = ALage.AutomatikLaeuft;
    // Captions and automatic buttons are already set at this point. The place buttons stay
    // disabled, as BigBagKnoepfe left them before calling.
    if (ALage.PlcStatus >= 1 || ALage.DosierungLaeuft) {
        return;  // a run goes on: no place can start another
    }
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        const TBigBagPlatzLage& lage = ALage.Plaetze[platz];
        // If "4711" is open and both the PLC and the terminal name it for a place with status 2
        // outside hand mode, both its buttons are enabled. With status 1 they stay disabled.
        const bool offen = ALage.OffeneArtikel.contains(lage.MirrorArtikelNr);
        const bool enabled = offen && PlatzBereit(lage);
        AKnoepfe.Haupt[platz].Enabled = enabled;
        AKnoepfe.Zweit[platz].Enabled = enabled;
    }
}

void VonHand(const TBigBagAnlagenLage& ALage, TBigBagKnoepfe& AKnoepfe) {
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        AKnoepfe.Zweit[platz].Visible = false;
        AKnoepfe.Haupt[platz].Caption = BigBagHauptCaption(ALage.Modus, platz);
        // Unlike in Wiegung, the article need not belong to an open position, and the PLC's run
        // status is not consulted.
        AKnoepfe.Haupt[platz].Enabled = !ALage.DosierungLaeuft && PlatzBereit(ALage.Plaetze[platz]);
    }
}

}  // namespace

TBigBagKnoepfe BigBagKnoepfe(const TBigBagAnlagenLage& ALage, TBigBagKnoepfe ABisher) {
    if (ALage.Modus == TvykBigBagModus::bbmSiloBelegung) {
        SiloBelegung(ALage, ABisher);
        return ABisher;
    }
    ABisher.WiegePanelVisible = true;
    // Done before the checks below, because an unreachable line or a run in progress returns early
    // and relies on the buttons being disabled already.
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        ABisher.Haupt[platz].Enabled = false;
        ABisher.Zweit[platz].Enabled = false;
    }
    // Captions and the automatic buttons keep their previous state until the line can be reached
    // again.
    if (!ALage.Erreichbar) {
        return ABisher;
    }
    if (ALage.Modus == TvykBigBagModus::bbmWiegung) {
        Wiegung(ALage, ABisher);
    } else {
        // Serves both remaining sub-modes, filling by hand and running empty, which differ only in
        // their captions.
        VonHand(ALage, ABisher);
    }
    return ABisher;
}

std::array<bool, kBigBagPlaetze> BigBagFreiePlaetze(const TBigBagAnlagenLage& ALage) {
    // An empty starting record is enough, since the main buttons' Enabled is written on every path
    // and never taken from the earlier state.
    const TBigBagKnoepfe knoepfe = BigBagKnoepfe(ALage, TBigBagKnoepfe{});
    std::array<bool, kBigBagPlaetze> frei{};
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        frei[platz] = knoepfe.Haupt[platz].Enabled;
    }
    return frei;
}

QString BigBagHauptCaption(TvykBigBagModus AModus, int APlatz) {
    // Places count from 0 and captions from 1, so place 0 reads "BigBag 1".
    const QString nummer = QString::number(APlatz + 1);
    switch (AModus) {
        case TvykBigBagModus::bbmSiloBelegung:
            return QStringLiteral("BigBag %1 belegen").arg(nummer);
        case TvykBigBagModus::bbmWiegung:
            return QStringLiteral("BigBag %1 verwenden").arg(nummer);
        case TvykBigBagModus::bbmManuelAbfuellen:
            return QStringLiteral("BigBag %1 manuell abfüllen").arg(nummer);
        case TvykBigBagModus::bbmLeerfahren:
            return QStringLiteral("BigBag %1 leer fahren").arg(nummer);
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // report a sub-mode that is added but not handled.
    return QString();
}

QString BigBagZweitCaption(TvykBigBagModus AModus, int APlatz) {
    const QString nummer = QString::number(APlatz + 1);
    switch (AModus) {
        case TvykBigBagModus::bbmSiloBelegung:
            return QStringLiteral("Lösche Zuordnung BigBag %1").arg(nummer);
        case TvykBigBagModus::bbmWiegung:
            return QStringLiteral("BigBag %1 verwenden \r\n Mengeneingabe").arg(nummer);
        case TvykBigBagModus::bbmManuelAbfuellen:
        case TvykBigBagModus::bbmLeerfahren:
            // The second button is hidden in these sub-modes, so it gets the empty caption.
            break;
    }
    return QString();
}
