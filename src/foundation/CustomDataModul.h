#pragma once

#include "foundation/Protocol.h"

#include <QObject>

// Base of the data modules (non-visual containers of data objects) that carry an
// event protocol: the given one (never freed by the module) or one of its own
// (freed with it).
class TvykCustomDataMoudulWithProtocol : public QObject {
public:
    explicit TvykCustomDataMoudulWithProtocol(QObject* owner = nullptr,
                                              IvykProtocol* protocol = nullptr)
        : QObject(owner), m_protocol(protocol) {}

    IvykProtocol& vykProtocol() const { return m_protocol.Protocol(); }
    bool HasOwnProtocol() const { return m_protocol.IsOwn(); }

    // Hook for modules that read settings; the base reads none.
    virtual void ReadConfig() {}

private:
    TvykProtocolHolder m_protocol;
};
