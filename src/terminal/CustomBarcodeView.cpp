/*
 * Collects barcodes from a scanner or from manual entry and passes them to the derived view one at
 * a time. Enter in the field and a tap on the label both lead to HandleCode, which calls
 * DoBarcode. The flag m_scanRunning is shared by both routes and blocks re-entry while a code is
 * being handled. A timer keeps returning the focus to the field and is stopped while manual entry
 * is in progress.
 */
#include "terminal/CustomBarcodeView.h"

#include "controls/TextEdit.h"
#include "core/Config.h"
#include "foundation/Trace.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace {

// "Eingabe": a label that reports a tap.
class TClickLabel : public QLabel {
public:
    // AOnClick must hold a callable, since it is invoked without a test.
    TClickLabel(const QString& AText, std::function<void()> AOnClick, QWidget* AParent)
        : QLabel(AText, AParent), m_onClick(std::move(AOnClick)) {}

protected:
    // The position is checked on release, so sliding off the label before letting go cancels the
    // tap.
    void mouseReleaseEvent(QMouseEvent* AEvent) override {
        QLabel::mouseReleaseEvent(AEvent);
        if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
            m_onClick();
        }
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

TCustomBarcodeView::TCustomBarcodeView(QWidget* AOwner, TKalvioModul* AWiegeModul,
                                       TViewStepMethod AOnPreview, TViewStepMethod AOnNext)
    : TCustomView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)) {
    gpBarcode = new QWidget(gpFooterWidget);
    gpBarcode->setObjectName(QStringLiteral("gpBarcode"));
    auto* grid = new QGridLayout(gpBarcode);
    grid->setContentsMargins(0, 0, 0, 0);
    // Equal stretch makes the label and the field share spare height evenly.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    lblBarCode = new TClickLabel(
        QStringLiteral("Eingabe"), [this] { lblBarCodeClick(); }, gpBarcode);
    lblBarCode->setObjectName(QStringLiteral("lblBarCode"));
    lblBarCode->setAlignment(Qt::AlignCenter);
    // It opens the manual entry: it must look like something to tap.
    lblBarCode->setCursor(Qt::PointingHandCursor);
    lblBarCode->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid #8f8f91; border-radius: 4px; font-weight: bold;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f7fa, stop:1 #dadbde); }"));
    edtBarcode = new TvykcxTextEdit(gpBarcode);
    edtBarcode->setObjectName(QStringLiteral("edtBarcode"));
    edtBarcode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Enter must reach the view: it ends a scan.
    edtBarcode->vykProperties().ReturnAsTab = false;
    // Key arrives by reference, so the handler can change what the control sees afterwards.
    edtBarcode->OnKeyDown = [this](int& Key, Qt::KeyboardModifiers Shift) {
        edtBarcodeKeyDown(Key, Shift);
    };
    edtBarcode->clear();
    grid->addWidget(lblBarCode, 0, 0);
    grid->addWidget(edtBarcode, 1, 0);
    gpFooter->addWidget(gpBarcode, 0, 1);

    const TConfig* config = Config();
    // Without a configuration the normal interval of 1000 ms applies; 10000 ms needs both a
    // configuration and DeviceSimulation.
    TimerFocus.setInterval(config != nullptr && config->DeviceSimulation
                               ? kFocusIntervalSimulationMs
                               : kFocusIntervalMs);
    connect(&TimerFocus, &QTimer::timeout, this, &TCustomBarcodeView::TimerFocusTimer);
    TimerFocus.start();
}

TCustomBarcodeView::~TCustomBarcodeView() = default;

// The timer is started whatever the base class returns, and that result is passed on unchanged.
// Starting a running timer begins its interval anew.
bool TCustomBarcodeView::LoadInternal() {
    const bool result = TCustomView::LoadInternal();
    TimerFocus.start();
    return result;
}

// Handles the main Return key and the keypad's Enter; other keys pass through unchanged.
void TCustomBarcodeView::edtBarcodeKeyDown(int& Key, Qt::KeyboardModifiers /*Shift*/) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) {
        return;
    }
    // Reset before the code is handled, so the control gets 0 back instead of Enter.
    Key = 0;
    HandleCode(edtBarcode->text());
}

// Common route for scanned and typed codes. DoBarcode may process events, so a further Enter can
// arrive here before the first call has returned; that code is logged as refused and dropped, not
// queued.
void TCustomBarcodeView::HandleCode(const QString& ABarcode) {
    if (m_scanRunning) {
        TvykTrace::Main().LogMessage(
            QStringLiteral("TCustomBarcodeView: scan refused, another one is being handled"));
        return;
    }
    m_scanRunning = true;
    // Shows a manually entered code in the field as well; for a scan the text is already there.
    edtBarcode->setText(ABarcode);
    // Characters of a further scan must not be appended to this one.
    edtBarcode->setReadOnly(true);
    // A std::exception stops here and is logged, so the lines below still run. If they were
    // skipped, the field would stay read-only and the flag would refuse later scans.
    try {
        DoBarcode(ABarcode);
    } catch (const std::exception& error) {
        TvykTrace::Main().LogError(QStringLiteral("TCustomBarcodeView.DoBarcode: ") +
                                   QString::fromUtf8(error.what()));
    }
    edtBarcode->setReadOnly(false);
    edtBarcode->clear();
    m_scanRunning = false;
}

// A tap during a running scan is ignored. Otherwise the dialog runs with the focus timer stopped,
// and a confirmed code takes the same route as a scan.
void TCustomBarcodeView::lblBarCodeClick() {
    if (m_scanRunning) {
        return;
    }
    // The focus keeper must not pull the focus out of the input dialog.
    TimerFocus.stop();
    QString code;
    bool confirmed = false;
    // If the dialog throws, confirmed normally remains false and no code is handled, but the timer
    // below is still restarted.
    try {
        confirmed = DoInputEingabe(code);
    } catch (const std::exception& error) {
        TvykTrace::Main().LogError(QStringLiteral("TCustomBarcodeView.DoInputEingabe: ") +
                                   QString::fromUtf8(error.what()));
    }
    if (confirmed) {
        HandleCode(code);
    }
    // Also reached after a cancelled entry. The first tick follows a full interval later, after 1
    // s or, with simulation on, 10 s.
    TimerFocus.start();
}

// Runs the tick's work directly, because waiting for the timer could take up to 10 s with
// simulation on, and a scan made meanwhile would miss the field.
void TCustomBarcodeView::MessageClosed() {
    TimerFocusTimer();
}

// Also ticks while a code is being handled: a read-only field can hold the focus but accepts no
// typed characters.
void TCustomBarcodeView::TimerFocusTimer() {
    // A hidden view or an open modal window cannot take the focus; the next
    // tick tries again.
    if (edtBarcode->isVisible() && edtBarcode->isEnabled()) {
        edtBarcode->setFocus(Qt::OtherFocusReason);
    }
}
