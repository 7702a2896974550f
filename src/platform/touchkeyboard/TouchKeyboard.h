#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QPushButton;

// On-screen keyboard. Its keys never take the focus; a tapped key is sent as a
// key press and release to the widget that has the focus, so it types into the
// focused edit exactly as a hardware key would.
class TvykTouchKeyboard : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kStandard = "Standard";
    static constexpr const char* kNumPad = "NumPad";

    explicit TvykTouchKeyboard(QWidget* AParent = nullptr);

    QString LayoutName() const { return m_layoutName; }
    // "Standard" (German letters, digits, space) or "NumPad"; any other name
    // keeps the current layout and returns false.
    bool SetLayoutName(const QString& AName);
    static QStringList LayoutNames();

    // The key button with this caption, or null.
    QPushButton* KeyButton(const QString& ACaption) const;

signals:
    // A key was sent to the focus widget (Qt key code).
    void KeySent(int AKey);

private:
    struct KeyDef {
        QString caption;
        int key;
        QString text;
        int columnSpan;
    };
    using Rows = QList<QList<KeyDef>>;

    static Rows StandardRows();
    static Rows NumPadRows();
    void Build(const Rows& ARows);
    void SendKey(const KeyDef& AKey);
    void SetShift(bool AShift);

    QString m_layoutName;
    QGridLayout* m_grid = nullptr;  // owned by this widget
    bool m_shift = false;
};
