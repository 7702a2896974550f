#pragma once

#include "platform/report/LabelOutput.h"
#include "platform/report/LabelRenderer.h"
#include "support/ModulFixture.h"
#include "terminal/CustomView.h"
#include "terminal/InputForm.h"
#include "terminal/PesoraMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>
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

// The label printer of the tests: each printed label becomes a PDF file.
class PdfLabelPrinter : public IvykLabelOutput {
public:
    explicit PdfLabelPrinter(QString AFolder) : m_folder(std::move(AFolder)) {}

    TvykReportResult Print(const TvykLabelJob& AJob) override {
        if (Fail) {
            return TvykReportResult::Failed(QStringLiteral("Drucker nicht bereit"));
        }
        Jobs << AJob;
        Files << m_folder + QStringLiteral("/label%1.pdf").arg(Files.size() + 1);
        return TvykLabelRenderer::RenderToPdf(AJob.Template, AJob.Data, Files.last()).Result;
    }
    TvykReportResult Preview(const TvykLabelJob& AJob) override { return Print(AJob); }
    TvykLabelDesignResult Design(const TvykLabelJob&) override { return {}; }

    bool Fail = false;
    QList<TvykLabelJob> Jobs;
    QStringList Files;

private:
    QString m_folder;
};

// One stock row of the stand-in's demo data: a batch of a goods receipt on a place.
inline QJsonObject StockRow(int ALbsIdNr, qint64 ALzrIdNr, const char* AArtNr, int ALpIdNr,
                            const char* ADatum, double AMenge) {
    return QJsonObject{{"lbsidnr", ALbsIdNr}, {"lbs_lzr_idnr", ALzrIdNr}, {"artnr", AArtNr},
                       {"lp_idnr", ALpIdNr},  {"lew_datum", ADatum},      {"menge_lbs_fv", AMenge}};
}

// Calls back once the input dialog of the class functions is up (polled: it may
// come long after the call that opens it started).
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

// The operator at the message panels of a main window's views: every interval
// it notes each waiting message once and answers it with a tap, after holding
// it for a while (none unless set). Started and stopped by the test.
class MessageTapper {
public:
    MessageTapper(int AIntervalMs, std::vector<TStepView> AViews,
                  std::function<TPesoraMainForm*()> AForm)
        : m_views(std::move(AViews)), m_form(std::move(AForm)) {
        m_timer.setInterval(AIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    }

    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }
    // How long (ms) a message stands before it is tapped.
    void SetHoldMs(int AHoldMs) { m_holdMs = AHoldMs; }
    // Every message noted so far, oldest first.
    const QStringList& Messages() const { return m_messages; }

private:
    void Look() {
        TPesoraMainForm* form = m_form();
        for (TStepView kind : m_views) {
            TCustomView* view = form != nullptr ? form->View(kind) : nullptr;
            if (view == nullptr || !view->MessageWaiting() || view->MessageAnswered()) {
                continue;
            }
            // A tapped message ends with the next step of its wait (25 ms);
            // what stands after that is a new message.
            if (view == m_tapped && m_tappedAt.elapsed() < 100) {
                continue;
            }
            if (!m_held.isValid()) {
                m_held.start();
                m_messages << view->MessageLabel()->text();
            }
            if (m_held.elapsed() >= m_holdMs) {
                m_held.invalidate();
                m_tapped = view;
                m_tappedAt.start();
                view->pnlMessageClick();
            }
        }
    }

    std::vector<TStepView> m_views;
    std::function<TPesoraMainForm*()> m_form;
    QTimer m_timer;
    QStringList m_messages;
    QElapsedTimer m_held;
    int m_holdMs = 0;
    TCustomView* m_tapped = nullptr;
    QElapsedTimer m_tappedAt;
};
