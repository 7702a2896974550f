#pragma once

#include <QPushButton>

// Button of all views and dialogs. A button with a dialog result closes its
// dialog with that result when clicked.
class TvykcxButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

public:
    explicit TvykcxButton(QWidget* AParent = nullptr);
    explicit TvykcxButton(const QString& ACaption, QWidget* AParent = nullptr);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int AValue) { m_modalResult = AValue; }
    // The button that Esc stands for; Qt dialogs reject on Esc themselves.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool AValue) { m_cancel = AValue; }

    // Free for the caller's use; never read here.
    QString vykCargo;
    QString vykCargo1;
    QString vykCargo2;
    QString vykCargo3;

private:
    void CloseDialog();

    int m_modalResult = 0;
    bool m_cancel = false;
};

class TvykButton : public TvykcxButton {
    Q_OBJECT

public:
    using TvykcxButton::TvykcxButton;
};
