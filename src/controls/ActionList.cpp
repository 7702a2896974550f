/*
 * Works out from an action's own flag and its permission flag whether it is enabled, and prepares
 * and refreshes the actions of one window. Actions go into the list first, since Loaded handles
 * only those already added; UpdateActions then reruns their handlers. The list holds guarded
 * pointers, so an action deleted elsewhere leaves a null entry that both loops pass over.
 */
#include "controls/ActionList.h"

TvykAction::TvykAction(const QString& AText, QObject* AParent) : QAction(AText, AParent) {}

void TvykAction::SetvykEnabled(bool AValue) {
    m_vykEnabled = AValue;
    ApplyFlags();
}

void TvykAction::ApplyFlags() {
    // Writing the public vykSecurityEnabled changes nothing until the next SetvykEnabled or Update
    // call gets here.
    if (!vykUseDefaultEnabled) {
        setEnabled(m_vykEnabled && vykSecurityEnabled);
    }
}

void TvykAction::Update() {
    if (OnUpdate) {
        OnUpdate(*this);
    }
    ApplyFlags();
}

void TvykActionList::AddAction(QAction* AAction) {
    m_actions.append(AAction);
}

namespace {

// QAction reports its stripped caption as tooltip until one is set, so a hint
// counts as set only when it differs from that.
bool HasOwnHint(const QAction& action) {
    QString caption = action.text();
    caption.remove(QLatin1Char('&'));
    return !action.toolTip().isEmpty() && action.toolTip() != caption;
}

}  // namespace

void TvykActionList::Loaded() {
    for (const QPointer<QAction>& action : std::as_const(m_actions)) {
        if (!action) {
            continue;
        }
        if (!HasOwnHint(*action)) {
            QString caption = action->text();
            caption.remove(QLatin1Char('&'));
            action->setToolTip(caption);
            action->setStatusTip(caption);
        }
        if (auto* vykAction = qobject_cast<TvykAction*>(action.data())) {
            vykAction->LoadvykSecurity();
        }
    }
}

void TvykActionList::UpdateActions() {
    for (const QPointer<QAction>& action : std::as_const(m_actions)) {
        if (auto* vykAction = qobject_cast<TvykAction*>(action.data())) {
            vykAction->Update();
        }
    }
}
