/*
 * Ends the surrounding dialog with the button's result; a result of 0, or a window that is no
 * QDialog, makes the click do nothing here.
 */
#include "controls/Button.h"

#include <QDialog>

TvykcxButton::TvykcxButton(QWidget* AParent) : TvykcxButton(QString(), AParent) {}

TvykcxButton::TvykcxButton(const QString& ACaption, QWidget* AParent)
    : QPushButton(ACaption, AParent) {
    connect(this, &QPushButton::clicked, this, &TvykcxButton::CloseDialog);
}

void TvykcxButton::CloseDialog() {
    if (m_modalResult == 0) {
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->done(m_modalResult);
    }
}
