#pragma once

#include "terminal/CustomView.h"

#include <QTimer>

class QLabel;
class TvykcxTextEdit;

// Base of the views that the operator drives with a barcode scanner. A barcode
// field in the footer keeps the keyboard focus, so that a scanner typing like a
// keyboard puts every scan into it; Enter hands the complete code to the derived
// view. "Eingabe" lets the operator type a code by hand.
//
// One scan is handled at a time: while a code is handled (its checks, commands
// and messages pump events), the field takes no further characters and a
// further Enter is refused, so that a second scan neither runs inside the first
// nor is appended to it.
class TCustomBarcodeView : public TCustomView {
    Q_OBJECT

public:
    static constexpr int kFocusIntervalMs = 1000;
    // With the scale simulation on, so that the simulator window can be typed into.
    static constexpr int kFocusIntervalSimulationMs = 10000;

    TCustomBarcodeView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                       TViewStepMethod AOnNext);
    ~TCustomBarcodeView() override;

    TvykcxTextEdit* BarcodeEdit() const { return edtBarcode; }
    QLabel* EingabeLabel() const { return lblBarCode; }
    QTimer& FocusTimer() { return TimerFocus; }
    // True while a code is being handled.
    bool ScanRunning() const { return m_scanRunning; }

    // "Eingabe": asks for a code by hand and handles it like a scan.
    void lblBarCodeClick();

protected:
    bool LoadInternal() override;
    // The next scan must not be lost: the field takes the focus at once.
    void MessageClosed() override;

    // Asks the operator for a code by hand; true when confirmed.
    virtual bool DoInputEingabe(QString& ABarcode) = 0;
    // Handles one complete code.
    virtual void DoBarcode(const QString& ABarcode) = 0;

private:
    void edtBarcodeKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void HandleCode(const QString& ABarcode);
    void TimerFocusTimer();

    QWidget* gpBarcode = nullptr;
    QLabel* lblBarCode = nullptr;
    TvykcxTextEdit* edtBarcode = nullptr;
    QTimer TimerFocus;
    bool m_scanRunning = false;
};
