#include "appserver/TableLoad.h"

#include "platform/memtable/MemTable.h"

#include <QPointer>

#include <memory>

namespace {

// Copies the answer's rows into the target; a table that refuses the rows
// (wrong state, a value that does not fit) turns the result into a failure.
void TakeRows(TvykAppServerCmdResult& result, const TvykMemTable& answer, TvykMemTable& target) {
    try {
        target.LoadFromDataSet(answer);
    } catch (const TvykDataSetError& error) {
        result.SetError(QStringLiteral("DS1"), error.Message());
    }
}

}  // namespace

TvykAppServerCmdResult vykLoadTable(const TvykAppServerCmdParams& AParams, TvykMemTable& ATable) {
    TvykMemTable answer;
    TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMDToDataSet(AParams, &answer);
    if (result.FSuccess) {
        TakeRows(result, answer, ATable);
    }
    return result;
}

void vykLoadTableAsync(const TvykAppServerCmdParams& AParams, TvykMemTable* ATable,
                       TvykCmdFinished AFinishedHandler) {
    // The command layer reads into temporaries shaped like its target when the
    // completion runs; an answer table owned by this closure outlives any caller.
    auto answer = std::make_shared<TvykMemTable>();
    QPointer<TvykMemTable> target(ATable);
    TvykAppServerFunctions::vykAppServerCmdToDataSetAsync(
        AParams, answer.get(),
        [answer, target, handler = std::move(AFinishedHandler)](
            const TvykAppServerCmdResult& commandResult, const QList<TvykDatasetNodeItem>* nodes) {
            TvykAppServerCmdResult result = commandResult;
            if (result.FSuccess && target && nodes != nullptr && !nodes->isEmpty() &&
                nodes->first().Dataset != nullptr) {
                TakeRows(result, *nodes->first().Dataset, *target);
            }
            if (handler) {
                handler(result);
            }
        },
        true);
}
