/*
 * Serves a two-column grid over a memory table in which just the work-flow id can be edited. The
 * base class supplies the rows and their text; flags opens the second column to the grid's editor,
 * data gives the editor its starting text, and setData writes the result back by moving the
 * table's cursor and running Edit, SetValue and Post.
 */
#include "terminal/WorkFlowGridModel.h"

#include "foundation/Trace.h"

#include <exception>

namespace {

const QString kWorkFlowField = QStringLiteral("WORKFLOWID");

}  // namespace

TWorkFlowGridModel::TWorkFlowGridModel(QObject* AParent) : TvykMemTableModel(AParent) {
    // The order here must match kCaptionColumn and kWorkFlowColumn, since flags and setData
    // compare bare column numbers.
    SetColumns({{QStringLiteral("VIEWCAPTION"), QStringLiteral("Arbeitsplatz"), QString()},
                {kWorkFlowField, QStringLiteral("Arbeitsschritt"), QString()}});
}

Qt::ItemFlags TWorkFlowGridModel::flags(const QModelIndex& AIndex) const {
    Qt::ItemFlags result = TvykMemTableModel::flags(AIndex);
    if (AIndex.isValid() && AIndex.column() == kWorkFlowColumn) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

QVariant TWorkFlowGridModel::data(const QModelIndex& AIndex, int ARole) const {
    if (ARole == Qt::EditRole) {
        return TvykMemTableModel::data(AIndex, Qt::DisplayRole);
    }
    return TvykMemTableModel::data(AIndex, ARole);
}

bool TWorkFlowGridModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
    TvykMemTable* table = DataSet();
    // MoveCursor stands last because it changes the table's current row; a wrong role or column is
    // turned away before that.
    if (ARole != Qt::EditRole || table == nullptr || !AIndex.isValid() ||
        AIndex.column() != kWorkFlowColumn || !MoveCursor(AIndex.row())) {
        return false;
    }
    // Runs from the grid's editor: nothing may escape into the event loop.
    try {
        table->Edit();
        table->FieldByName(kWorkFlowField).SetValue(AValue.toString().trimmed());
        table->Post();
        return true;
    } catch (const std::exception& error) {
        table->Cancel();
        TvykTrace::Main().LogException(QStringLiteral("TWorkFlowGridModel.setData"), error);
        return false;
    }
}
