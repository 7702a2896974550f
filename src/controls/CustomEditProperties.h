#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

class QObject;
class QWidget;

// Behaviour object that one of our edits attaches to itself. The edit calls these
// hooks before (key down, key press, validation) or after (exit, button click) its
// own handling; see TvykCustomEdit for where each one runs.
class TvykCustomEditProperties {
public:
    virtual ~TvykCustomEditProperties() = default;

    // An edit button was clicked (after the edit's own button handlers).
    virtual void DoButtonClick(QObject* Sender, int AButtonIndex) = 0;
    // A double click on an edit without its own double-click handler.
    virtual void DoDblClick() = 0;
    // The edit lost the focus (after validation).
    virtual void DoExit() = 0;
    // Part of the contract; the edit never calls it.
    virtual void DoKey(int& Key, Qt::KeyboardModifiers Shift) = 0;
    // A key went down; setting Key to 0 consumes it.
    virtual void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) = 0;
    // AError true stops the edit's own validation handler.
    virtual void DoOnValidate(QVariant& ADisplayValue, QString& AErrorText, bool& AError) = 0;
    // The edit's read-only setting, reported at every paint and read-only change.
    virtual void DoReadOnlyChanged(bool AReadOnly) = 0;
    // A character was typed; setting Key to QChar() swallows it.
    virtual void KeyPress(QChar& Key) = 0;
    // Attach to the edit, or detach with nullptr.
    virtual void SetMasterControl(QWidget* AControl) = 0;

protected:
    TvykCustomEditProperties() = default;
    TvykCustomEditProperties(const TvykCustomEditProperties&) = delete;
    TvykCustomEditProperties& operator=(const TvykCustomEditProperties&) = delete;
};
