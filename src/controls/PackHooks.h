#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QObject;
class QTreeView;

// Process-wide hooks that a host program may set to add a permissions menu to a
// toolbar customisation form and stored layouts, a layout manager and a data
// export to tree-list header menus. Unset from start-up; nothing in this program
// sets them, and without them the components behave as the stock ones.
namespace vykPackHooks {

inline std::function<void(QObject* AObject)> BarItemPermissionsHook;
inline std::function<void(QTreeView* ATreeList, bool ACreated)> TreeListLifecycleHook;
inline std::function<QMenu*(QTreeView* ATreeList)> TreeListCustomizingPopupHook;
inline std::function<bool()> TreeListLayoutMenuHook;
inline std::function<void(QTreeView* ATreeList, QStringList& AList)> TreeListLayoutListHook;
inline std::function<void(QTreeView* ATreeList, const QString& AName)> TreeListLayoutApplyHook;
inline std::function<void(int ACommand, QTreeView* ATreeList)> TreeListLayoutCommandHook;

}  // namespace vykPackHooks

// Menu entry that carries free-use values, e.g. the key of a stored layout.
class TvykMenuItem : public QAction {
    Q_OBJECT

public:
    using QAction::QAction;

    QString vykCargo1;
    QString vykCargo2;
    QString vykCargo3;
    QPointer<QObject> vykObject1;
    QPointer<QObject> vykObject2;
    QPointer<QObject> vykObject3;
};
