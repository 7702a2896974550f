#pragma once

#include "support/ModulFixture.h"

#include <QJsonArray>

#include <vector>

// The module fixture of the terminal's tests: messages without confirmation
// close at once.
class TerminalTest : public vykModulFixture {
protected:
    std::vector<Setting> BaseSettings() const override {
        return {
            {QStringLiteral("Messages"), QStringLiteral("HideAfterSeconds"), QStringLiteral("0")}};
    }

    // A module whose server does not answer (nothing listens on the port).
    TKalvioModul& MakeModulWithoutServer() {
        return MakeModul({{QStringLiteral("Main"), QStringLiteral("Server"),
                           QStringLiteral("http://127.0.0.1:9")}});
    }

    int RequestCount(const QString& command) const { return m_sim.Requests(command).size(); }
};
