#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Action with enable and permission flags. With the defaults it behaves as a
// plain action; without vykUseDefaultEnabled it is enabled only while both
// vykEnabled and vykSecurityEnabled are set, whatever its update handler says.
class TvykAction : public QAction {
    Q_OBJECT

public:
    explicit TvykAction(const QString& AText = QString(), QObject* AParent = nullptr);

    bool vykEnabled() const { return m_vykEnabled; }
    void SetvykEnabled(bool AValue);
    bool vykSecurityEnabled = true;
    bool vykUseDefaultEnabled = true;

    // Runs the update handler, then applies the flags.
    std::function<void(TvykAction&)> OnUpdate;
    void Update();
    void LoadvykSecurity() { vykSecurityEnabled = true; }

    // Free for the caller's use; never read here.
    QString vykCargoString1;
    QString vykCargoString2;
    QString vykCargoString3;
    QPointer<QObject> vykCargoObject1;
    QPointer<QObject> vykCargoObject2;
    QPointer<QObject> vykCargoObject3;

private:
    void ApplyFlags();

    bool m_vykEnabled = true;
};

// The actions of one window. Loaded, called once the window is built, gives every
// action without a hint its caption as hint (tooltip and status tip).
class TvykActionList : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void AddAction(QAction* AAction);
    const QList<QPointer<QAction>>& Actions() const { return m_actions; }

    void Loaded();
    void LoadvykSecurity() { Loaded(); }
    // Runs Update of every TvykAction.
    void UpdateActions();

private:
    QList<QPointer<QAction>> m_actions;
};
