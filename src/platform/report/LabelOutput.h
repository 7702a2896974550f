#pragma once

#include "platform/report/LabelData.h"
#include "platform/report/LabelTemplate.h"
#include "platform/report/ReportResult.h"

#include <QString>

// One label to print or show: the template with the data of its pipelines.
struct TvykLabelJob {
    QString Title;  // the template's name, e.g. for the print job and window titles
    TvykLabelTemplate Template;
    TvykLabelData Data;
};

// What the label designer returns: whether it was opened, and, when the operator
// saved, the saved layout.
struct TvykLabelDesignResult {
    TvykReportResult Result;
    bool Saved = false;
    TvykLabelTemplate Template;
};

// The window side of labels. Code without windows prints, previews and designs
// through this interface; the program hands in the implementation on Qt Widgets,
// tests hand in their own.
class IvykLabelOutput {
public:
    virtual ~IvykLabelOutput() = default;

    // Prints on the system's default printer without a dialog.
    virtual TvykReportResult Print(const TvykLabelJob& job) = 0;
    // Shows the label in a modal preview window.
    virtual TvykReportResult Preview(const TvykLabelJob& job) = 0;
    // Opens the modal label designer on the job's template with its data as
    // sample values.
    virtual TvykLabelDesignResult Design(const TvykLabelJob& job) = 0;

protected:
    IvykLabelOutput() = default;
    IvykLabelOutput(const IvykLabelOutput&) = default;
    IvykLabelOutput& operator=(const IvykLabelOutput&) = default;
};
