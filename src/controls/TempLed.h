#pragma once

#include <QLabel>
#include <QPixmap>

#include <memory>

class QTimer;

enum class TvykFarbenCode { fcRed, fcGreen, fcYellow, fcWhite, fcLila, fcOrange };

// Small status lamp: shows the lit or the dark 16 x 16 picture of its colour and
// can blink. Dark, steady, invisible and without a picture until a colour is set.
class TTempLed : public QLabel {
    Q_OBJECT

public:
    explicit TTempLed(QWidget* AParent = nullptr);
    ~TTempLed() override;

    // Blink period in milliseconds; applies from the next switch-on of blinking.
    int Interval = 100;

    TvykFarbenCode Farbe() const { return m_farbe; }
    // Loads the colour's pictures (also when the colour is the current one).
    void SetFarbe(TvykFarbenCode AValue);
    bool Hell() const { return m_hell; }
    void SetHell(bool AValue);
    bool Blinken() const { return m_blinken; }
    // Switching off restores the lit state that the lamp had when blinking began.
    void SetBlinken(bool AValue);

    static QString ResourceName(TvykFarbenCode AFarbe, bool AOn);

private:
    void UpdateImage();
    void DoBlinkTimer();

    std::unique_ptr<QTimer> m_timer;
    QPixmap m_imageOn;
    QPixmap m_imageOff;
    TvykFarbenCode m_farbe = TvykFarbenCode::fcRed;
    bool m_hell = false;
    bool m_blinken = false;
    bool m_saveHell = false;
};
