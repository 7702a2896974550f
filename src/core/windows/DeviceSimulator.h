#pragma once

#include "controls/IndividualForm.h"
#include "core/DeviceMettlerV1.h"

#include <QPointer>
#include <QWidget>

class TvykcxCurrencyEdit;
class TvykRegistry;

// "Waagen-Simulator": a small window in which the operator types the quantity
// each simulated scale reports. The devices belong to the scale view; a value
// typed for a scale that does not exist is ignored, and the values stay in the
// devices when the window is closed. At most one window exists; closing frees it.
class TfrmDeviceSimulator : public TvykIndividualForm<QWidget> {
    Q_OBJECT

public:
    static constexpr int kDecimals = 4;

    // Shows the one window (making it when needed) for the given devices, either
    // of which may be null. ARegistry (not owned, may be null) remembers its place.
    static TfrmDeviceSimulator* Execute(TvykDeviceMettlerV1* ADevice1,
                                        TvykDeviceMettlerV1* ADevice2,
                                        TvykRegistry* ARegistry = nullptr);
    // The open window, or null.
    static TfrmDeviceSimulator* Instance();
    // Frees the window if one is open (program end).
    static void FreeInstance();

    ~TfrmDeviceSimulator() override;

    void SetDevice1(TvykDeviceMettlerV1* ADevice) { FDevice1 = ADevice; }
    void SetDevice2(TvykDeviceMettlerV1* ADevice) { FDevice2 = ADevice; }

    TvykcxCurrencyEdit* edtMenge1() const { return m_edtMenge1; }
    TvykcxCurrencyEdit* edtMenge2() const { return m_edtMenge2; }

private:
    TfrmDeviceSimulator();
    TvykcxCurrencyEdit* MakeMengeEdit(const QString& AName);
    void BringToFront();
    void FitToScreen();
    static void ShowSimulatedValue(TvykcxCurrencyEdit& AEdit, const TvykDeviceMettlerV1* ADevice);
    static void MengeChanged(TvykcxCurrencyEdit& AEdit, TvykDeviceMettlerV1* ADevice);

    QPointer<TvykDeviceMettlerV1> FDevice1;
    QPointer<TvykDeviceMettlerV1> FDevice2;
    TvykcxCurrencyEdit* m_edtMenge1 = nullptr;
    TvykcxCurrencyEdit* m_edtMenge2 = nullptr;
};
