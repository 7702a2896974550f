#pragma once

#include <QString>

#include <vector>

class QTableView;

// Column rule for a grid that makes its columns from its dataset's fields: the
// model's columns are the fields (header display text: display label; header
// data of FieldNameRole: field name, else the display label). A field whose
// display label starts with "{x}" gets no column; made columns start hidden, and
// when no column ends up visible the first one is shown ("vykguid" is skipped
// for the second).
class TvykGridColumnRule {
public:
    static constexpr int FieldNameRole = 0x0100;  // Qt::UserRole

    explicit TvykGridColumnRule(QTableView& AGrid);

    // Makes the column for one model column; false when the field gets none.
    bool CreateItemByField(int AModelColumn);
    // Makes the columns of all fields (only the missing ones when asked).
    void CreateAllItems(bool AMissingItemsOnly);

    // Model columns that have a grid column, in the order they were made.
    const std::vector<int>& Columns() const { return m_columns; }
    QString FieldName(int AModelColumn) const;

private:
    bool HasColumn(int AModelColumn) const;
    void ShowFirstColumnWhenNoneVisible();

    QTableView& m_grid;
    std::vector<int> m_columns;
};
