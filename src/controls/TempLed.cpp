/*
 * Keeps a lit and a dark picture of the current colour and shows the one that the lit flag
 * selects. Blinking flips that flag from a timer that exists only while blinking is on.
 */
#include "controls/TempLed.h"

#include <QTimer>

TTempLed::TTempLed(QWidget* AParent) : QLabel(AParent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(16, 16);
    setVisible(false);
}

TTempLed::~TTempLed() {
    SetBlinken(false);
}

QString TTempLed::ResourceName(TvykFarbenCode AFarbe, bool AOn) {
    static const char* const stems[] = {"Red", "Green", "Yellow", "white", "lila", "orange"};
    // The colour's enum value is the index into the stems, so both must keep the same order.
    // fcYellow is 2, and its lit picture is ":/led/Yellow_on.png".
    return QStringLiteral(":/led/%1_%2.png")
        .arg(QLatin1String(stems[static_cast<int>(AFarbe)]),
             AOn ? QStringLiteral("on") : QStringLiteral("off"));
}

void TTempLed::SetFarbe(TvykFarbenCode AValue) {
    m_farbe = AValue;
    QPixmap on(ResourceName(AValue, true));
    QPixmap off(ResourceName(AValue, false));
    if (on.isNull() || off.isNull()) {
        return;  // a missing picture keeps the ones the lamp had
    }
    m_imageOn = on;
    m_imageOff = off;
    UpdateImage();
}

void TTempLed::SetHell(bool AValue) {
    if (m_hell != AValue) {
        m_hell = AValue;
        UpdateImage();
    }
}

void TTempLed::SetBlinken(bool AValue) {
    if (m_blinken == AValue) {
        return;
    }
    m_blinken = AValue;
    if (AValue) {
        // Saved before the timer's first tick can flip the flag.
        m_saveHell = m_hell;
        if (!m_timer) {
            m_timer = std::make_unique<QTimer>();
            connect(m_timer.get(), &QTimer::timeout, this, &TTempLed::DoBlinkTimer);
        }
        m_timer->start(Interval);
    } else {
        m_timer.reset();
        // The state saved at the start wins, so a SetHell() call made while blinking has no
        // lasting effect.
        m_hell = m_saveHell;
        UpdateImage();
    }
}

void TTempLed::DoBlinkTimer() {
    // A minimised window shows nothing; the lamp waits until it is restored.
    if (!window()->isMinimized()) {
        SetHell(!m_hell);
    }
}

void TTempLed::UpdateImage() {
    setPixmap(m_hell ? m_imageOn : m_imageOff);
}
