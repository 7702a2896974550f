#pragma once

#include "controls/EditProperties.h"

#include <QLineEdit>

#include <functional>
#include <memory>

// Base of our edits. It owns one behaviour object and calls it at fixed places:
// key down and key press before the edit's own handling, validation before the
// validation handler, exit and double click after the stock handling, the
// read-only state at every paint, and every event after the edit has handled it.
class TvykCustomEdit : public QLineEdit {
    Q_OBJECT

public:
    ~TvykCustomEdit() override;

    TvykCustomVorLabelEditProperties& vykProperties() { return *m_properties; }

    // Key down: Key 0 when the behaviour object consumed it.
    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    // Key press: QChar() when the behaviour object swallowed the character
    // (Enter arrives here so, which confirms an input).
    std::function<void(QChar& Key)> OnKeyPress;
    std::function<void(QVariant& ADisplayValue, QString& AErrorText, bool& AError)> OnValidate;
    std::function<void()> OnDblClick;

    // Validates the text as when the edit is left; false (and the error style)
    // when a handler or the edit's own check finds an error.
    bool vykValidate();
    bool IsValidating() const { return m_validating; }

protected:
    TvykCustomEdit(std::unique_ptr<TvykCustomVorLabelEditProperties> AProperties, QWidget* AParent);

    // Takes the validated display value into the edit; false with AErrorText set
    // when the value is not acceptable.
    virtual bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText);
    // Ctrl+Y: empties the edit's value.
    virtual void ClearValue() { clear(); }

    bool event(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    std::unique_ptr<TvykCustomVorLabelEditProperties> m_properties;
    bool m_validating = false;
};
