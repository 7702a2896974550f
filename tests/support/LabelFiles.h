#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Reads rendered labels back with the command-line tools a person would use:
// pdftotext for the text, pdftoppm and zbarimg for the barcodes.
namespace vykLabelFiles {

inline QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (ok != nullptr) {
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's text, with runs of white space folded to one blank.
inline QString PdfText(const QString& pdfFile) {
    return Run(QStringLiteral("pdftotext"), {pdfFile, QStringLiteral("-")}).simplified();
}

// The barcodes zbarimg finds on the PDF's first page, one "TYPE:data" each.
inline QStringList PdfBarcodes(const QString& pdfFile) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
         QStringLiteral("-singlefile"), pdfFile, prefix});
    const QString out =
        Run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + QStringLiteral(".png")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace vykLabelFiles
