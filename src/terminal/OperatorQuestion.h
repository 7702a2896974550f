#pragma once

#include <QString>

class QWidget;

// Asks the operator a yes/no question in a message box with the buttons "Ja"
// and "Nein"; "Nein" is preselected, so that Enter never agrees by accident.
bool vykAskOperator(QWidget* AParent, const QString& ATitle, const QString& AQuestion);
