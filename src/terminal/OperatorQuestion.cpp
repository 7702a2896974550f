#include "terminal/OperatorQuestion.h"

#include <QMessageBox>
#include <QPushButton>

bool vykAskOperator(QWidget* AParent, const QString& ATitle, const QString& AQuestion) {
    QMessageBox box(QMessageBox::Warning, ATitle, AQuestion, QMessageBox::NoButton, AParent);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}
