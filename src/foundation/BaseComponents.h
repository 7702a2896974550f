#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Root of the system's components: an object with an owner that frees the
// objects it owns (Qt's parent/child ownership).
class TvykComponent : public QObject {
public:
    explicit TvykComponent(QObject* owner = nullptr) : QObject(owner) {}

    // Hook for work after construction that may report progress texts.
    virtual bool DoAfterCreate(const std::function<void(const QString&)>& infoHandler) {
        Q_UNUSED(infoHandler);
        return true;
    }
};
