/*
 * Copies the action's whole state to the button, since the change signal does not say what
 * changed, and sends clicks the other way.
 */
#include "terminal/ActionBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

void BindButtonToAction(QAbstractButton& AButton, QAction& AAction) {
    QPointer<QAbstractButton> button(&AButton);
    auto follow = [button, action = &AAction] {
        if (button.isNull()) {
            return;
        }
        button->setText(action->text());
        button->setIcon(action->icon());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    // The signal reports later changes, so the present state is copied once here.
    follow();
    QObject::connect(&AAction, &QAction::changed, &AButton, follow);
    QObject::connect(&AButton, &QAbstractButton::clicked, &AAction, &QAction::trigger);
}
