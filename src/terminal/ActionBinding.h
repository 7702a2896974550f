#pragma once

class QAbstractButton;
class QAction;

// Makes the button show the action's caption, icon, hint, enabled and visible
// state, and a click trigger the action.
void BindButtonToAction(QAbstractButton& AButton, QAction& AAction);
