#include "core/windows/DeviceSimulator.h"

#include "controls/CurrencyEdit.h"
#include "core/DeviceMettlerV1.h"
#include "foundation/NumberFormat.h"
#include "foundation/Trace.h"

#include <QFont>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>

namespace {

// The one window; cleared by its destructor.
QPointer<TfrmDeviceSimulator> g_instance;

constexpr int kLabelRoom = 70;  // room left of each edit for its "Menge" caption
constexpr int kWidth = 1176;

}  // namespace

TfrmDeviceSimulator* TfrmDeviceSimulator::Execute(TvykDeviceMettlerV1* ADevice1,
                                                  TvykDeviceMettlerV1* ADevice2,
                                                  TvykRegistry* ARegistry) {
    if (g_instance.isNull()) {
        g_instance = new TfrmDeviceSimulator();  // frees itself when closed
        g_instance->SetvykRegistry(ARegistry);
    }
    g_instance->SetDevice1(ADevice1);
    g_instance->SetDevice2(ADevice2);
    // The fields start with what the scales report now.
    g_instance->ShowSimulatedValue(*g_instance->m_edtMenge1, ADevice1);
    g_instance->ShowSimulatedValue(*g_instance->m_edtMenge2, ADevice2);
    g_instance->resize(kWidth, g_instance->height());
    g_instance->move(0, 0);
    g_instance->show();
    g_instance->FitToScreen();
    g_instance->BringToFront();
    // The window is opened while the main window is being made; once the main
    // window is on the screen, this one must still be in front of it.
    QTimer::singleShot(0, g_instance.data(), &TfrmDeviceSimulator::BringToFront);
    return g_instance;
}

void TfrmDeviceSimulator::FitToScreen() {
    // Both fields stay on a narrower screen as well (1024 x 768), frame included.
    const QScreen* display = screen();
    if (display == nullptr) {
        return;
    }
    const int room = display->availableGeometry().width() - (frameGeometry().width() - width());
    if (width() > room) {
        resize(room, height());
    }
}

void TfrmDeviceSimulator::BringToFront() {
    raise();
    activateWindow();
}

void TfrmDeviceSimulator::ShowSimulatedValue(TvykcxCurrencyEdit& AEdit,
                                             const TvykDeviceMettlerV1* ADevice) {
    // Setting the text reports the value back to the device: the same value.
    AEdit.SetValue(ADevice != nullptr ? ADevice->SimulatedValue() : 0.0);
}

TfrmDeviceSimulator* TfrmDeviceSimulator::Instance() {
    return g_instance;
}

void TfrmDeviceSimulator::FreeInstance() {
    delete g_instance.data();
}

TfrmDeviceSimulator::TfrmDeviceSimulator() {
    setObjectName(QStringLiteral("frmDeviceSimulator"));
    setWindowTitle(QStringLiteral("Waagen-Simulator"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A helper window: it never keeps the program running after the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(781, 59);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kLabelRoom, 8, 8, 8);
    layout->setSpacing(kLabelRoom);
    m_edtMenge1 = MakeMengeEdit(QStringLiteral("edtMenge1"));
    m_edtMenge2 = MakeMengeEdit(QStringLiteral("edtMenge2"));
    layout->addWidget(m_edtMenge1);
    layout->addWidget(m_edtMenge2);

    connect(m_edtMenge1, &QLineEdit::textChanged, this,
            [this] { MengeChanged(*m_edtMenge1, FDevice1); });
    connect(m_edtMenge2, &QLineEdit::textChanged, this,
            [this] { MengeChanged(*m_edtMenge2, FDevice2); });
}

TfrmDeviceSimulator::~TfrmDeviceSimulator() {
    // The edits outlive this part of the window while QWidget frees them, and
    // may still report a change (leaving the field validates it).
    disconnect(m_edtMenge1, nullptr, this, nullptr);
    disconnect(m_edtMenge2, nullptr, this, nullptr);
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

TvykcxCurrencyEdit* TfrmDeviceSimulator::MakeMengeEdit(const QString& AName) {
    auto* edit = new TvykcxCurrencyEdit(this);
    edit->setObjectName(AName);
    edit->SetDisplayFormat(QStringLiteral(",0.0000;- ,0.0000"));
    QFont font = edit->font();
    font.setPixelSize(19);
    edit->setFont(font);
    edit->vykProperties().VorLabel().SetText(QStringLiteral("Menge"));
    // The caption sits in the room left of the field, never over it.
    edit->vykProperties().VorLabel().SetWidth(kLabelRoom - 8);
    edit->vykProperties().VorLabel().SetVisible(true);
    return edit;
}

void TfrmDeviceSimulator::MengeChanged(TvykcxCurrencyEdit& AEdit, TvykDeviceMettlerV1* ADevice) {
    if (ADevice == nullptr) {
        return;  // no such scale
    }
    const QString text = AEdit.text().trimmed();
    const std::optional<double> value =
        text.isEmpty() ? std::optional<double>(0.0) : TvykNumberFormat::Parse(text, AEdit.Locale());
    if (!value) {
        return;  // half-typed or no number: the scale keeps its last value
    }
    ADevice->SetSimulatedValue(*value);
    TvykTrace::Main().LogMessage(QStringLiteral("TfrmDeviceSimulator: %1 := %2")
                                     .arg(ADevice->objectName())
                                     .arg(*value, 0, 'f', kDecimals));
}
