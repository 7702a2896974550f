#pragma once

#include <QString>

// Outcome of a label operation: success, or the reason in German, fit for the
// operator.
struct TvykReportResult {
    bool Success = false;
    QString Info;

    static TvykReportResult Ok() { return {true, QString()}; }
    static TvykReportResult Failed(const QString& info) { return {false, info}; }
};
