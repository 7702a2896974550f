/*
 * Shows an on-screen keyboard whose keys act as key events on the widget that has the focus.
 * SetLayoutName picks the rows of key definitions, Build turns them into buttons, and a click
 * passes its definition to SendKey. Neither the keyboard nor its buttons take the focus, since
 * SendKey looks up its target through it. Shift is a state shared by SendKey and the captions, and
 * holds for one letter.
 */
#include "platform/touchkeyboard/TouchKeyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr int kShiftKey = Qt::Key_Shift;

}  // namespace

TvykTouchKeyboard::TvykTouchKeyboard(QWidget* AParent) : QWidget(AParent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetLayoutName(QString::fromLatin1(kStandard));
}

QStringList TvykTouchKeyboard::LayoutNames() {
    return {QString::fromLatin1(kStandard), QString::fromLatin1(kNumPad)};
}

// Names are compared exactly. An unknown one returns false and leaves the current keys and name as
// they are.
bool TvykTouchKeyboard::SetLayoutName(const QString& AName) {
    if (AName == QLatin1String(kStandard)) {
        Build(StandardRows());
    } else if (AName == QLatin1String(kNumPad)) {
        Build(NumPadRows());
    } else {
        return false;
    }
    m_layoutName = AName;
    return true;
}

TvykTouchKeyboard::Rows TvykTouchKeyboard::StandardRows() {
    auto characters = [](const QString& chars) {
        QList<KeyDef> row;
        for (QChar c : chars) {
            // Qt's codes for these keys equal the upper-case character: 'q' gives 0x51, which is
            // Qt::Key_Q. The sharp s has no single upper-case character, so its code is named
            // outright.
            int key = c.toUpper().unicode();
            if (c == QChar(0x00DF)) {
                key = Qt::Key_ssharp;
            }
            row.append({QString(c), key, QString(c), 1});
        }
        return row;
    };
    Rows rows;
    rows.append(characters(QStringLiteral("1234567890ß")));
    // Backspace carries no text, as the key code alone tells the receiver what to do. It spans two
    // columns, which makes this row 11 + 2 = 13 wide.
    rows.last().append({QStringLiteral("←"), Qt::Key_Backspace, QString(), 2});
    rows.append(characters(QStringLiteral("qwertzuiopü")));
    rows.append(characters(QStringLiteral("asdfghjklöä")));
    rows.last().append({QStringLiteral("Enter"), Qt::Key_Return, QStringLiteral("\r"), 2});
    rows.append({{QStringLiteral("Shift"), kShiftKey, QString(), 1}});
    rows.last().append(characters(QStringLiteral("yxcvbnm,.-")));
    rows.append({{QStringLiteral("Leer"), Qt::Key_Space, QStringLiteral(" "), 8}});
    return rows;
}

TvykTouchKeyboard::Rows TvykTouchKeyboard::NumPadRows() {
    auto digit = [](char c) {
        // Digit key codes are consecutive, so '7' becomes Qt::Key_0 + 7, which is Qt::Key_7.
        return KeyDef{QString(QLatin1Char(c)), Qt::Key_0 + (c - '0'), QString(QLatin1Char(c)), 1};
    };
    return {
        {digit('7'), digit('8'), digit('9')},
        {digit('4'), digit('5'), digit('6')},
        {digit('1'), digit('2'), digit('3')},
        {digit('0'),
         {QStringLiteral(","), Qt::Key_Comma, QStringLiteral(","), 1},
         {QStringLiteral("←"), Qt::Key_Backspace, QString(), 1}},
        {{QStringLiteral("Enter"), Qt::Key_Return, QStringLiteral("\r"), 3}},
    };
}

void TvykTouchKeyboard::Build(const Rows& ARows) {
    // A widget holds one layout at a time, so the old grid goes before a new one is set. Deleting
    // a layout does not delete its widgets, hence the buttons are removed separately.
    delete m_grid;
    qDeleteAll(findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
    // New buttons carry lower-case captions, so the shift state has to start over with them.
    m_shift = false;
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(2);
    for (int row = 0; row < ARows.size(); ++row) {
        int column = 0;
        for (const KeyDef& def : ARows.at(row)) {
            auto* button = new QPushButton(def.caption, this);
            button->setFocusPolicy(Qt::NoFocus);
            // Holding backspace down keeps deleting; the other keys fire once per click.
            button->setAutoRepeat(def.key == Qt::Key_Backspace);
            button->setMinimumSize(40, 40);
            // The definition is captured by value because the rows may be a temporary of the
            // caller.
            connect(button, &QPushButton::clicked, this, [this, def] { SendKey(def); });
            m_grid->addWidget(button, row, column, 1, def.columnSpan);
            column += def.columnSpan;
        }
    }
}

// Searches by the caption shown at the moment, so with shift on the letter a is found as "A".
// Returns null if no key matches.
QPushButton* TvykTouchKeyboard::KeyButton(const QString& ACaption) const {
    const auto buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (QPushButton* button : buttons) {
        if (button->text() == ACaption) {
            return button;
        }
    }
    return nullptr;
}

void TvykTouchKeyboard::SetShift(bool AShift) {
    m_shift = AShift;
    const auto buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (QPushButton* button : buttons) {
        const QString caption = button->text();
        // The length test spares words such as "Enter". The sharp s is left out because QString
        // turns it into "SS", which this test would then no longer match to turn it back.
        if (caption.size() == 1 && caption.at(0).isLetter() && caption.at(0) != QChar(0x00DF)) {
            button->setText(AShift ? caption.toUpper() : caption.toLower());
        }
    }
}

void TvykTouchKeyboard::SendKey(const KeyDef& AKey) {
    // Shift only switches the captions. It needs no focused widget, sends no event and does not
    // emit KeySent.
    if (AKey.key == kShiftKey) {
        SetShift(!m_shift);
        return;
    }
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        return;
    }
    const bool upper = m_shift && AKey.text.size() == 1 && AKey.text.at(0).isLetter();
    const QString text = upper ? AKey.text.toUpper() : AKey.text;
    const Qt::KeyboardModifiers modifiers = upper ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, AKey.key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey.key, modifiers, text);
    QApplication::sendEvent(target, &release);
    // Shift ends with the letter it was used for. A digit or comma in between leaves it on.
    if (upper) {
        SetShift(false);
    }
    emit KeySent(AKey.key);
}
