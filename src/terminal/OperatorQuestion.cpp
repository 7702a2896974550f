/*
 * Shows a modal warning box with two enlarged buttons and returns true only if the yes button was
 * clicked.
 */
#include "terminal/OperatorQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Big enough to read and tap on the terminal's touch screen.
constexpr int kSchriftPunkte = 14;
constexpr int kKnopfBreite = 160;
constexpr int kKnopfHoehe = 60;

}  // namespace

bool vykAskOperator(QWidget* AParent, const QString& ATitle, const QString& AQuestion) {
    QMessageBox box(QMessageBox::Warning, ATitle, AQuestion, QMessageBox::NoButton, AParent);
    QFont font = box.font();
    font.setPointSize(kSchriftPunkte);
    box.setFont(font);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    for (QPushButton* button : {yes, no}) {
        button->setMinimumSize(kKnopfBreite, kKnopfHoehe);
    }
    box.setDefaultButton(no);
    box.exec();
    // Comparing with the yes button makes every other outcome a no, including a box that is closed
    // without a click on either button.
    return box.clickedButton() == yes;
}
