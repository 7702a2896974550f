#pragma once

#include "support/ModulFixture.h"
#include "terminal/InputForm.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <functional>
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

// Calls back once the input dialog of the class functions is up (polled: it may
// come long after the call that opens it started).
// One stock row of the stand-in's demo data: a batch of a goods receipt on a place.
inline QJsonObject StockRow(int ALbsIdNr, qint64 ALzrIdNr, const char* AArtNr, int ALpIdNr,
                            const char* ADatum, double AMenge) {
    return QJsonObject{{"lbsidnr", ALbsIdNr}, {"lbs_lzr_idnr", ALzrIdNr}, {"artnr", AArtNr},
                       {"lp_idnr", ALpIdNr},  {"lew_datum", ADatum},      {"menge_lbs_fv", AMenge}};
}

inline void WhenInputFormShows(std::function<void(TInputForm&)> ACallback) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ACallback] {
        if (TInputForm::InstanceExists() && TInputForm::GetInputForm().isVisible()) {
            poll->stop();
            poll->deleteLater();
            ACallback(TInputForm::GetInputForm());
        }
    });
    poll->start(20);
}

// Calls back once a modal dialog of type TForm is up (polled, as above).
template <class TForm>
void WhenModalShows(std::function<void(TForm&)> ACallback) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ACallback] {
        if (auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget());
            form != nullptr && form->isVisible()) {
            poll->stop();
            poll->deleteLater();
            ACallback(*form);
        }
    });
    poll->start(20);
}
