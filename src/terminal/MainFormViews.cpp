/*
 * Supplies the function with which the main form creates its views: it takes a step and returns a
 * newly created view for it, or null for TStepView::None. The owner widget, the module and the two
 * step callbacks are passed through to the view's constructor. The function captures nothing, so
 * it can be copied and called repeatedly.
 */
#include "terminal/KontrollView.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/PositionenView.h"
#include "terminal/ProduktionenView.h"
#include "terminal/WaageBigBagView.h"
#include "terminal/WaageView.h"

TPesoraViewFactory DefaultViewFactory() {
    // The callbacks arrive by value, so moving them on leaves the caller's own copies intact; one
    // call runs one branch, hence nothing is moved twice.
    return [](TStepView AView, QWidget* AOwner, TKalvioModul* AWiegeModul,
              TViewStepMethod AOnPreview, TViewStepMethod AOnNext) -> TCustomView* {
        switch (AView) {
            case TStepView::None:
                return nullptr;
            case TStepView::Positionen:
                return new TPositionenView(AOwner, AWiegeModul, std::move(AOnPreview),
                                           std::move(AOnNext));
            case TStepView::Waage:
                return new TWaageView(AOwner, AWiegeModul, std::move(AOnPreview),
                                      std::move(AOnNext));
            case TStepView::WaageBigBag:
                return new TWaageBigBagView(AOwner, AWiegeModul, std::move(AOnPreview),
                                            std::move(AOnNext));
            case TStepView::Produktionen:
                return new TProduktionenView(AOwner, AWiegeModul, std::move(AOnPreview),
                                             std::move(AOnNext));
            case TStepView::Kontrolle:
                return new TKontrollView(AOwner, AWiegeModul, std::move(AOnPreview),
                                         std::move(AOnNext));
            default:
                break;
        }
        // Every step has its view; an unknown one gets the plain base view.
        return new TCustomView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext));
    };
}
