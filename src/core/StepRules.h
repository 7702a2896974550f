#pragma once

#include "core/ConstTypes.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// Decision rules of the main window and the views, kept apart from the widgets so
// that each can be tested as a plain function.

// The views of the main window's tab pages.
enum class TStepView { None, Produktionen, Positionen, Waage, WaageBigBag, Kontrolle };

struct TStepChoice {
    TStepView View = TStepView::None;
    // Step 0 reloads the production-order list before the view is loaded.
    bool ReloadOrderList = false;
};

// Which view shows a step in a view mode; None: the current step is shown afresh.
TStepChoice ChooseStepView(int AStep, TViewModus AModus);

// "Konfiguration" is offered only on the order list.
inline bool ConfigAllowed(int AStep) {
    return AStep < 1;
}

// Status bar: "Status: " with the connection test's outcome, "Modus:" with the mode.
QString ConnectionStatusText(bool AServerOk);
QString ModusStatusText(TViewModus AModus);

// Colour of the mode header; at a view's creation BigBag weighing is still grey.
QColor HeaderColour(TViewModus AModus, bool AAtCreation = false);
// Header text at a view's creation.
QString CreationHeaderText(TViewModus AModus);
// Header text at each load; none: the view keeps its text (production control).
std::optional<QString> LoadHeaderText(TViewModus AModus);

// The order and position lines of a view's frame.
struct TFrameOrder {
    int PakIdNr = 0;
    QString ArtikelNr;
    QString ArtikelBez;
};
struct TFrameTexts {
    QString Kopf;
    QString Pos;
    bool PosVisible = false;
};
TFrameTexts FrameTexts(int AStep, const TFrameOrder& AKopf, const TFrameOrder& APos);

// What the production-order view's refresh tick finds.
struct TRefreshState {
    bool ViewActive = false;
    bool Loading = false;       // the view's own load runs
    bool StepChanging = false;  // the main window changes the step
    bool AnyViewBusy = false;   // a message waits or an operation runs
    bool ModalWindowOpen = false;
};
// A refresh reloads the list; it never runs in the middle of an operation.
bool RefreshMayRun(const TRefreshState& AState);

// Caption of the production-order view's mode button.
QString ChangeModeCaption(TViewModus AModus);

// Flags of an order row that the production-order view warns about.
struct TArticleFlags {
    bool Bio = false;
    bool Ogt = false;
    bool Haram = false;
    bool Halal = false;
    bool Futtermittel = false;
    QString ArtStatus;
};
// The warnings in the order in which they are shown.
QStringList ArticleWarnings(const TArticleFlags& AFlags);

// The message for a BigBag working note that is still there; none when there is
// no note (order id and Vorgang both 0) or the Vorgang has no message.
std::optional<QString> BigBagNoteMessage(int APakIdNr, int AVorgang);
