#pragma once

#include "platform/report/LabelOutput.h"

class QWidget;

// Labels on the windows side: the default printer without a dialog, Qt's print
// preview and the label designer, all modal over the given parent.
class TvykLabelWindowsOutput : public IvykLabelOutput {
public:
    explicit TvykLabelWindowsOutput(QWidget* parent = nullptr) : m_parent(parent) {}

    TvykReportResult Print(const TvykLabelJob& job) override;
    TvykReportResult Preview(const TvykLabelJob& job) override;
    TvykLabelDesignResult Design(const TvykLabelJob& job) override;

private:
    QWidget* m_parent;
};
