/*
 * Translates step, view mode and a few state flags into the view to show and into the captions,
 * colours and messages around it. The functions keep no state, so each result follows from the
 * arguments and the fixed caption table. Header text comes in two stages: CreationHeaderText when
 * a view is made, LoadHeaderText at each later load. The mode switches list the modes one by one,
 * so a new mode has to be placed in each of them.
 */
#include "core/StepRules.h"

#include <cstddef>

namespace {

// The mode's number is the index, so ViewModusCaption must keep its entries in the order of
// TViewModus.
QString Caption(TViewModus AModus) {
    return ViewModusCaption.at(static_cast<std::size_t>(AModus));
}

QString ProduktionHeader(TViewModus AModus) {
    return QStringLiteral("KALVIO - LAGER: ") + Caption(AModus) + QStringLiteral(" - Produktion");
}

}  // namespace

TStepChoice ChooseStepView(int AStep, TViewModus AModus) {
    switch (AStep) {
        case 0:
            // The mode plays no part at step 0; this is also the only choice that asks for a
            // reload.
            return {TStepView::Produktionen, true};
        case 1:
            switch (AModus) {
                case TViewModus::vmBWiegung:
                case TViewModus::vmCWiegung:
                    return {TStepView::Positionen, false};
                case TViewModus::vmKontolle:
                    return {TStepView::Kontrolle, false};
                case TViewModus::vmBigBagWiegung:
                    return {TStepView::WaageBigBag, false};
            }
            // Reached only by a value that is none of the listed modes; it ends in the None choice
            // below.
            break;
        case 2:
            switch (AModus) {
                case TViewModus::vmBWiegung:
                case TViewModus::vmCWiegung:
                    return {TStepView::Waage, false};
                case TViewModus::vmKontolle:
                    // Production control has no second step, so the default choice with View None
                    // is returned.
                    return {};
                case TViewModus::vmBigBagWiegung:
                    // the BigBag view stays during dosing
                    return {TStepView::WaageBigBag, false};
            }
            break;
        default:
            break;
    }
    // Negative steps and steps above 2 end here as well.
    return {};
}

QString ConnectionStatusText(bool AServerOk) {
    return QStringLiteral("Status: ") +
           (AServerOk ? QStringLiteral("OK") : QStringLiteral("Keine Verbindung zum Server!"));
}

QString ModusStatusText(TViewModus AModus) {
    return QStringLiteral("Modus:") + Caption(AModus);
}

QColor HeaderColour(TViewModus AModus, bool AAtCreation) {
    switch (AModus) {
        case TViewModus::vmBWiegung:
            return QColor(0x00, 0x00, 0x80);  // navy
        case TViewModus::vmCWiegung:
            return QColor(0x00, 0x80, 0x00);  // green
        case TViewModus::vmKontolle:
            return QColor(0x00, 0x00, 0xFF);  // blue
        case TViewModus::vmBigBagWiegung:
            // Only BigBag weighing depends on AAtCreation; the other modes have the same colour
            // both times. Grey is also the fallback for an unlisted mode.
            if (!AAtCreation) {
                return QColor(0x80, 0x00, 0x00);  // maroon
            }
            break;
    }
    return QColor(0x80, 0x80, 0x80);  // grey
}

QString CreationHeaderText(TViewModus AModus) {
    switch (AModus) {
        case TViewModus::vmBWiegung:
        case TViewModus::vmCWiegung:
            return ProduktionHeader(AModus);
        case TViewModus::vmKontolle:
            // Control shows its bare caption, and since LoadHeaderText returns none for it, this
            // text stays.
            return Caption(AModus);
        case TViewModus::vmBigBagWiegung:
            break;
    }
    // BigBag weighing starts with an empty header and gets the "Produktion" text at its first
    // load.
    return {};
}

std::optional<QString> LoadHeaderText(TViewModus AModus) {
    if (AModus == TViewModus::vmKontolle) {
        return std::nullopt;
    }
    return ProduktionHeader(AModus);
}

TFrameTexts FrameTexts(int AStep, const TFrameOrder& AKopf, const TFrameOrder& APos) {
    TFrameTexts texts;
    // Visibility depends on the position's order id alone, not on the step; the text itself is
    // filled only from step 2 on.
    texts.PosVisible = APos.PakIdNr > 0;
    // The lines build up with the step: step 0 leaves both empty, step 1 fills the order line,
    // step 2 both. Order 4711 with article R1 reads "PA-ID: 4711  -  R1 - " and then the article's
    // name.
    if (AStep >= 1) {
        texts.Kopf = QStringLiteral("PA-ID: ") + QString::number(AKopf.PakIdNr) +
                     QStringLiteral("  -  ") + AKopf.ArtikelNr + QStringLiteral(" - ") +
                     AKopf.ArtikelBez;
    }
    if (AStep >= 2) {
        texts.Pos = APos.ArtikelNr + QStringLiteral(" - ") + APos.ArtikelBez;
    }
    return texts;
}

// The view must be active and none of the four obstacles may be present; a single one is enough to
// skip the refresh.
bool RefreshMayRun(const TRefreshState& AState) {
    return AState.ViewActive && !AState.Loading && !AState.StepChanging && !AState.AnyViewBusy &&
           !AState.ModalWindowOpen;
}

// For B and C weighing the button names the mode it leads to, not the current one. Control mode
// gets an empty caption.
QString ChangeModeCaption(TViewModus AModus) {
    switch (AModus) {
        case TViewModus::vmBWiegung:
            return Caption(TViewModus::vmCWiegung);
        case TViewModus::vmCWiegung:
            return Caption(TViewModus::vmBWiegung);
        case TViewModus::vmBigBagWiegung:
            return QStringLiteral("BigBag belegen");
        case TViewModus::vmKontolle:
            break;
    }
    return {};
}

// The flags are tested independently, so a row that is both Bio and Halal gives two warnings, and
// a row without flags an empty list.
QStringList ArticleWarnings(const TArticleFlags& AFlags) {
    QStringList warnings;
    if (AFlags.Bio) {
        warnings << QStringLiteral("ACHTUNG! BIO!");
    }
    if (AFlags.Ogt) {
        warnings << QStringLiteral("ACHTUNG! Ohne Gentechnik!");
    }
    if (AFlags.Haram) {
        warnings << QStringLiteral("ACHTUNG! Haram!");
    }
    if (AFlags.Halal) {
        warnings << QStringLiteral("ACHTUNG! HALAL!");
    }
    if (AFlags.Futtermittel) {
        warnings << QStringLiteral("ACHTUNG! Futtermittel!");
    }
    if (AFlags.ArtStatus == QStringLiteral("M")) {
        warnings << QStringLiteral("ACHTUNG! Musterproduktion!");
    }
    return warnings;
}

std::optional<QString> BigBagNoteMessage(int APakIdNr, int AVorgang) {
    // Both values must be 0 for "no note": an order id with Vorgang 0, or a Vorgang without an
    // order id, still goes on to the switch.
    if (APakIdNr == 0 && AVorgang == 0) {
        return std::nullopt;
    }
    // AVorgang is a stored number, so it may match no enumerator; the switch then falls through to
    // nullopt. Only the weighing message names the order id.
    switch (static_cast<TvykBigBagModus>(AVorgang)) {
        case TvykBigBagModus::bbmWiegung:
            return QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: ") +
                   QString::number(APakIdNr);
        case TvykBigBagModus::bbmManuelAbfuellen:
            return QStringLiteral("Es muss eventuell manuell umgebucht beim manuellen Abfüllen:");
        case TvykBigBagModus::bbmLeerfahren:
            return QStringLiteral("Es muss eventuell manuell ein Abgang gebucht werden");
        case TvykBigBagModus::bbmSiloBelegung:
            break;
    }
    return std::nullopt;
}
