#include "terminal/PesoraMainForm.h"

TPesoraViewFactory DefaultViewFactory() {
    return [](TStepView AView, QWidget* AOwner, TKalvioModul* AWiegeModul,
              TViewStepMethod AOnPreview, TViewStepMethod AOnNext) -> TCustomView* {
        switch (AView) {
            case TStepView::None:
                return nullptr;
            default:
                break;
        }
        return new TCustomView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext));
    };
}
