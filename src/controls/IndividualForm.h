#pragma once

#include <QCloseEvent>
#include <QMetaObject>
#include <QShowEvent>
#include <QString>

class QWidget;
class TvykRegistry;

// Loads and stores one window's position, size and state in the registry store
// below "FormPositions\<window name>[_<suffix>]".
class TvykFormPositionStore {
public:
    static QString RegistryPath(const QWidget& AWindow, const QString& ASuffix);
    // A window restored minimised shows normal; one on no screen is centred on
    // the first screen.
    static void LoadFormPosition(QWidget& AWindow, TvykRegistry& ARegistry, const QString& ASuffix);
    // A maximised or minimised window stores its normal position and size.
    static void SaveFormPosition(const QWidget& AWindow, TvykRegistry& ARegistry,
                                 const QString& ASuffix);
    // Caption with the program version and the build's bitness.
    static QString CaptionWithVersion(const QString& ACaption);
};

// Base of the main window and the dialog windows (TBase: QWidget, QMainWindow or
// QDialog). Once it has a registry store it restores its position at every show
// and stores it at every close; AfterShow runs after each show, from the queue.
template <class TBase>
class TvykIndividualForm : public TBase {
public:
    explicit TvykIndividualForm(QWidget* AParent = nullptr) : TBase(AParent) {}

    TvykRegistry* vykRegistry() const { return m_registry; }
    // Not owned; null: nothing is loaded or stored.
    void SetvykRegistry(TvykRegistry* ARegistry) { m_registry = ARegistry; }
    QString vykFormSuffix() const { return m_formSuffix; }
    void SetvykFormSuffix(const QString& ASuffix) { m_formSuffix = ASuffix; }
    bool vykShowVersionInCaption = false;

protected:
    virtual void AfterShow() {}

    void showEvent(QShowEvent* AEvent) override {
        TBase::showEvent(AEvent);
        if (AEvent->spontaneous()) {
            return;  // restored from the task bar: not a show of the program's
        }
        if (m_registry != nullptr) {
            TvykFormPositionStore::LoadFormPosition(*this, *m_registry, m_formSuffix);
        }
        if (!m_firstShowDone) {
            if (vykShowVersionInCaption) {
                this->setWindowTitle(
                    TvykFormPositionStore::CaptionWithVersion(this->windowTitle()));
            }
            m_firstShowDone = true;
        }
        QMetaObject::invokeMethod(
            this, [this] { AfterShow(); }, Qt::QueuedConnection);
    }

    void closeEvent(QCloseEvent* AEvent) override {
        if (m_registry != nullptr) {
            TvykFormPositionStore::SaveFormPosition(*this, *m_registry, m_formSuffix);
        }
        TBase::closeEvent(AEvent);
    }

private:
    TvykRegistry* m_registry = nullptr;
    QString m_formSuffix;
    bool m_firstShowDone = false;
};
