#pragma once

#include <QString>

// Column names of the server's report-item list (the label templates); a
// misspelt column name would read as a silent null.
namespace ReportItemColumns {
inline const QString mri_idnr = QStringLiteral("mri_idnr");
inline const QString mri_classkey = QStringLiteral("mri_classkey");
inline const QString mri_name = QStringLiteral("mri_name");
inline const QString mri_gruppe = QStringLiteral("mri_gruppe");
inline const QString mri_template = QStringLiteral("mri_template");
}  // namespace ReportItemColumns
