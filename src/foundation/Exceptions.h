#pragma once

#include <QString>

#include <stdexcept>

// Base of the system's own exceptions; carries a message only.
class EvykFehler : public std::runtime_error {
public:
    explicit EvykFehler(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// Raised by the application-server client when the port cannot be read out of a
// server address.
class EvykAppServerFehler : public EvykFehler {
public:
    using EvykFehler::EvykFehler;
};
