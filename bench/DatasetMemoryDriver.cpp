// The application's way from answer bytes to a filled table, alone in a process,
// so that its peak memory can be read with /usr/bin/time -v:
//   bench_dataset_memory write FILE ROWS   writes a dataset answer of ROWS x 20 fields
//   bench_dataset_memory read FILE         reads it as an answer: bytes, parse, table
// The read's maximum resident size divided by the file's size is the figure.

#include "BenchTable.h"
#include "appserver/AppServerHelper.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MemTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace {

int Write(const QString& path, int rows) {
    TvykMemTable table;
    MakeBenchTable(table, rows);
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vykDaten><Cmd>X</Cmd><Result status=\"OK\">";
    TvykXmlFunctions::WriteDatasetXml(&table, nullptr, dtoIncludeFieldDefs, text);
    text += "</Result></vykDaten>";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? 0 : 1;
}

// As the command layer does with an answer: the bytes are parsed in place, the
// status read from the document, and the dataset read from the same document.
int Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype size = bytes.size();
    const qsizetype start = TvykAppServerHelper::AnswerStart(bytes);
    TvykAppServerCmdResult result;
    result.SetXmlAnswer(TvykAppServerHelper::ParseXmlAnswer(std::move(bytes), start));
    TvykMemTable table;
    TvykDatasetNodeItem node;
    node.Dataset = &table;
    if (!result.FXml || !TvykAppServerHelper::EvaluateXmlAnswer(&result.FXml->Document).Success ||
        !TvykAppServerHelper::ReadDatasets(result, {node}).Success) {
        return 1;
    }
    std::printf("%d rows from %lld bytes\n", table.RecordCount(), static_cast<long long>(size));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("write")) {
        return Write(args[2], args[3].toInt());
    }
    if (args.size() == 3 && args[1] == QLatin1String("read")) {
        return Read(args[2]);
    }
    std::fprintf(stderr, "usage: bench_dataset_memory write FILE ROWS | read FILE\n");
    return 2;
}
