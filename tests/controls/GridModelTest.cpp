/*
 * Checks that the grid and its model mirror an in-memory table: its rows, its cursor, its edit
 * buffer and its field structure. The fixture binds table, data source and grid in a chain. Tests
 * change the table and read the model, or click in the grid and read the table's cursor, so
 * control runs both ways. While a test runs, a Qt model tester watches the signals the model
 * sends. The last tests work without the fixture and cover how values are turned into text, and a
 * column rule applied to the grid.
 */
#include "WidgetTestSupport.h"
#include "controls/DBGrid.h"
#include "controls/GridColumnRule.h"
#include "controls/TextEdit.h"
#include "support/ArticleTable.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>

#include <memory>

namespace {

// A shown grid over a table of articles 1 "Mehl", 2 "Salz", 3 "Hefe".
class Grid : public testing::Test {
protected:
    void SetUp() override {
        MakeArticles(m_table);
        AddArticle(m_table, 1, "Mehl", 10.5);
        AddArticle(m_table, 2, "Salz", 0.0);
        AddArticle(m_table, 3, "Hefe");
        // Puts the cursor on the first record, the row from which the tests start.
        m_table.First();
        m_source.SetDataSet(&m_table);
        m_grid.SetDataSource(&m_source);
        m_grid.resize(400, 300);
        // The grid has to be on screen and laid out, because ClickRow aims at the rectangle of a
        // cell.
        ASSERT_TRUE(ShowActive(m_grid));
        // Checks every change the model announces against Qt's model contract.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    int GridRow() const { return m_grid.selectionModel()->currentIndex().row(); }
    // RecNo counts from 1 and the grid's rows from 0.
    int TableRow() const { return m_table.RecNo() - 1; }
    QString Cell(int row, int column) const {
        return m_grid.model()->index(row, column).data().toString();
    }
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < m_grid.model()->rowCount(); ++row) {
            names << Cell(row, 1);
        }
        return names;
    }
    void ClickRow(int row) {
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // grid itself.
        const QRect rect = m_grid.visualRect(m_grid.model()->index(row, 1));
        QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    TvykMemTable m_table;
    TvykDataSource m_source;
    TvykDBGrid m_grid;
    // Members are destroyed in reverse order: first the tester, then the grid whose model it
    // watches, then the source and the table. With Fatal, a breach of the model contract ends the
    // whole test program.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(Grid, FollowsTheCursorBothWays) {
    TvykcxDBTextEdit name;  // an edit on the same data source shows the grid's row
    name.SetDataSource(&m_source);
    name.SetDataField("Name");
    EXPECT_EQ(GridRow(), 0);
    // From here to the click, the table is moved by code and the grid has to follow. The click and
    // the key press then test the opposite direction, where the table and the edit follow the
    // grid.
    m_table.Last();
    EXPECT_EQ(GridRow(), 2);
    m_table.Prior();
    EXPECT_EQ(GridRow(), 1);
    m_table.Locate("Name", {"Mehl"});
    EXPECT_EQ(GridRow(), 0);

    ClickRow(2);
    EXPECT_EQ(TableRow(), 2);
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "Hefe");
    EXPECT_EQ(name.text(), "Hefe");
    QTest::keyClick(m_grid.viewport(), Qt::Key_Up);
    EXPECT_EQ(TableRow(), 1);
    EXPECT_EQ(GridRow(), 1);
}

TEST_F(Grid, ShowsAppendEditPostDeleteAndFilterChanges) {
    m_table.Last();
    m_table.Append();
    // A new record lives in the edit buffer until Post, so the grid still counts three rows while
    // these fields are being filled.
    m_table.FieldByName("Nr").SetValue(4);
    m_table.FieldByName("Name").SetValue("Zucker");
    EXPECT_EQ(m_grid.model()->rowCount(), 3);  // not posted yet
    m_table.Post();
    EXPECT_EQ(Names(), (QStringList{"Mehl", "Salz", "Hefe", "Zucker"}));
    EXPECT_EQ(GridRow(), 3);

    m_table.First();
    m_table.Edit();
    m_table.FieldByName("Name").SetValue("Roggenmehl");
    EXPECT_EQ(Cell(0, 1), "Roggenmehl");  // the row being edited shows the edit buffer
    m_table.Cancel();
    EXPECT_EQ(Cell(0, 1), "Mehl");
    // The same edit as before, now posted instead of cancelled, so the new text has to outlive the
    // edit buffer.
    m_table.Edit();
    m_table.FieldByName("Name").SetValue("Dinkel");
    m_table.Post();
    EXPECT_EQ(Cell(0, 1), "Dinkel");

    // Moves from "Dinkel" to "Salz", which is the record that gets deleted. The cursor then stands
    // on a neighbour, so the checks compare the grid with the table instead of naming a row.
    m_table.Next();
    m_table.Delete();
    EXPECT_EQ(Names(), (QStringList{"Dinkel", "Hefe", "Zucker"}));
    EXPECT_EQ(GridRow(), TableRow());
    EXPECT_EQ(Cell(GridRow(), 1), m_table.FieldByName("Name").AsString());

    // The cursor is placed on number 4, the very record the filter hides, so it has to move. It
    // ends up on the first row.
    m_table.Last();
    m_table.SetFilter([](const TvykRecordRef& r) { return r.Value("Nr").toInt() != 4; });
    m_table.SetFiltered(true);
    EXPECT_EQ(Names(), (QStringList{"Dinkel", "Hefe"}));
    EXPECT_EQ(GridRow(), 0);
    // "Hefe" is the last record while the filter is on. Once the filter is off, "Zucker" is back
    // behind it, and grid and table still have to agree on the row.
    m_table.Last();
    m_table.SetFiltered(false);
    EXPECT_EQ(Names(), (QStringList{"Dinkel", "Hefe", "Zucker"}));
    EXPECT_EQ(GridRow(), TableRow());

    // An edit that moves its row in the table's index order reorders the grid.
    m_table.vykAddIndex("ByName", "Name");
    m_table.SetIndexName("ByName");
    // The rows are in alphabetical order already, so switching the index on changes nothing
    // visible. The edit below is what causes a move.
    EXPECT_EQ(Names(), (QStringList{"Dinkel", "Hefe", "Zucker"}));
    m_table.First();
    m_table.Edit();
    // "Weizen" sorts between "Hefe" and "Zucker", so the record goes from row 0 to row 1 when it
    // is posted, and the cursor goes with it.
    m_table.FieldByName("Name").SetValue("Weizen");
    // Created after the field was set, so that it records only the signals that Post causes.
    QSignalSpy changed(m_grid.model(), &QAbstractItemModel::dataChanged);
    m_table.Post();
    EXPECT_EQ(Names(), (QStringList{"Hefe", "Weizen", "Zucker"}));
    ASSERT_FALSE(changed.isEmpty());  // every row is repainted, not only the edited one
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.last().at(1).toModelIndex().row(), 2);
    EXPECT_EQ(GridRow(), 1);

    m_table.Close();
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
    // Without a current index, row() gives -1.
    EXPECT_EQ(GridRow(), -1);
}

TEST_F(Grid, FollowsChangesMadeThroughAnotherViewOfTheRows) {
    // A second table object on the same rows, with a cursor of its own. Changes made through it
    // have to reach the grid, which knows only m_table.
    TvykMemTable other;
    other.AttachTo(m_table);
    other.Open();
    // Places the grid's cursor on "Hefe", row 2. The record that the other view adds comes after
    // it, so the row number must not change.
    m_table.Last();
    AddArticle(other, 4, "Zucker");
    EXPECT_EQ(Names(), (QStringList{"Mehl", "Salz", "Hefe", "Zucker"}));
    EXPECT_EQ(GridRow(), 2);  // the grid's table keeps its own cursor
    // Deletes "Mehl", which lies before the grid's cursor, so the remaining rows move up and the
    // row number has to be worked out again.
    other.First();
    other.Delete();
    EXPECT_EQ(Names(), (QStringList{"Salz", "Hefe", "Zucker"}));
    EXPECT_EQ(GridRow(), TableRow());
    EXPECT_EQ(Cell(GridRow(), 1), m_table.FieldByName("Name").AsString());

    other.Close();
    other.AddFieldDef("Charge", TFieldType::ftString, 10);  // a structure rebuilt there
    // The three article fields plus "Charge", which therefore has index 3. The rows survive the
    // added field.
    ASSERT_EQ(m_grid.model()->columnCount(), 4);
    EXPECT_EQ(m_grid.model()->headerData(3, Qt::Horizontal).toString(), "Charge");
    EXPECT_EQ(Names(), (QStringList{"Salz", "Hefe", "Zucker"}));
    // Clearing the fields takes the columns and the rows away from the grid as well.
    other.ClearFields();
    EXPECT_EQ(m_grid.model()->columnCount(), 0);
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
}

TEST_F(Grid, KeepsColumnSettingsOnReloadAndRebuildsThemForNewFields) {
    // Settings the operator could have made on the columns. They have to survive a load that
    // brings the same fields, since the columns then need no rebuild.
    m_grid.setColumnHidden(0, true);
    m_grid.setColumnWidth(1, 150);
    TvykMemTable loaded;
    MakeArticles(loaded);
    AddArticle(loaded, 7, "Mohn");
    m_table.TakeOverContent(loaded);  // a reload: same fields, new rows
    EXPECT_EQ(Names(), QStringList{"Mohn"});
    EXPECT_TRUE(m_grid.isColumnHidden(0));
    EXPECT_EQ(m_grid.columnWidth(1), 150);
    EXPECT_EQ(GridRow(), 0);

    // A table with a different structure. Taking it over replaces the three columns with one, so
    // the settings for the old columns have nothing left to apply to.
    TvykMemTable other;
    other.AddFieldDef("Charge", TFieldType::ftString, 10);
    other.Open();
    other.Append();
    other.FieldByName("Charge").SetValue("L1");
    other.Post();
    m_table.TakeOverContent(other);
    ASSERT_EQ(m_grid.model()->columnCount(), 1);
    EXPECT_EQ(m_grid.model()->headerData(0, Qt::Horizontal).toString(), "Charge");
    EXPECT_EQ(Cell(0, 0), "L1");
}

TEST_F(Grid, DisabledControlsHoldTheGridStillUntilEnabled) {
    QAbstractItemModel* model = m_grid.model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    // CurrentRowChanged belongs to the grid's own model class, so the spy needs the typed Model()
    // and not the general model pointer used above.
    QSignalSpy moved(&m_grid.Model(), &TvykMemTableModel::CurrentRowChanged);
    {
        // The guard holds the updates back until the inner block ends. The checks that expect
        // silence therefore stand inside the block, and those for the collected update stand after
        // it.
        const TvykDisableControlsGuard disabled(m_table);
        // Numbers 10 to 59 are 50 new records, which with the 3 from the fixture make the 53 rows
        // expected later.
        for (int nr = 10; nr < 60; ++nr) {
            AddArticle(m_table, nr, QStringLiteral("A%1").arg(nr));
        }
        // Visits and posts each record. With the controls enabled, every step could move the
        // selection and repaint rows.
        for (m_table.First(); !m_table.Eof(); m_table.Next()) {
            m_table.Edit();
            m_table.FieldByName("Menge").SetValue(1.0);
            m_table.Post();
        }
        // Record 5 is row 4. The grid has to arrive there once the controls are enabled again.
        m_table.SetRecNo(5);
        ClickRow(1);  // the operator cannot move a cursor that code is working with
        EXPECT_EQ(TableRow(), 4);
        EXPECT_EQ(inserted.count() + changed.count() + reset.count() + moved.count(), 0);
        EXPECT_EQ(model->rowCount(), 3);
    }
    EXPECT_EQ(model->rowCount(), 53);
    // The 50 insertions arrive as one signal and the edits as another. There is no reset, which
    // would make views drop their selection and scroll position.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // The selection may catch up only when the event loop runs, so it is waited for. The table's
    // cursor is checked afterwards to show that the grid did not push an older row back into it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return GridRow() == 4; }));
    EXPECT_EQ(TableRow(), 4);
}

TEST_F(Grid, ARefusedMovePutsTheSelectionBackOnTheCursor) {
    TvykMemTable orders;
    orders.AddFieldDef("Nr", TFieldType::ftInteger, 0, true);
    orders.Open();
    // The cursor stays on the record appended last, so the edit further down works on record 2.
    for (int nr : {1, 2}) {
        orders.Append();
        orders.FieldByName("Nr").SetValue(nr);
        orders.Post();
    }
    m_source.SetDataSet(&orders);
    orders.Edit();
    orders.FieldByName("Nr").Clear();  // a required field left empty: cannot be posted
    ClickRow(0);
    EXPECT_EQ(orders.RecNo(), 2);
    EXPECT_EQ(orders.State(), TDataSetState::dsEdit);
    ASSERT_TRUE(QTest::qWaitFor([this] { return GridRow() == 1; }));
}

TEST_F(Grid, FollowsTheDataSourceAndItsEnabledState) {
    TvykMemTable other;
    MakeArticles(other);
    AddArticle(other, 9, "Mohn");
    m_source.SetDataSet(&other);
    EXPECT_EQ(Names(), QStringList{"Mohn"});
    // A disabled source empties the grid but keeps its data set, so enabling it brings the same
    // rows back without another SetDataSet.
    m_source.SetEnabled(false);
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
    m_source.SetEnabled(true);
    EXPECT_EQ(Names(), QStringList{"Mohn"});
    m_source.SetDataSet(nullptr);
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
    m_source.SetDataSet(&m_table);
    m_table.SetRecNo(2);
    EXPECT_EQ(GridRow(), 1);

    // Held by a pointer so that the table can be freed while the source is still bound to it.
    auto gone = std::make_unique<TvykMemTable>();
    MakeArticles(*gone);
    AddArticle(*gone, 5, "Anis");
    m_source.SetDataSet(gone.get());
    EXPECT_EQ(Names(), QStringList{"Anis"});
    gone.reset();  // a freed table unbinds itself
    EXPECT_EQ(m_source.DataSet(), nullptr);
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
}

TEST(GridModel, ShowsNullZeroNumbersAndDatesForTheOperator) {
    TvykMemTable table;
    // Three records are compared: row 0 with nothing but null, row 1 with zeros and false, and row
    // 2 with large values. Null has to look different from zero.
    table.AddFieldDef("Menge", TFieldType::ftFloat);
    table.AddFieldDef("Anzahl", TFieldType::ftInteger);
    table.AddFieldDef("Datum", TFieldType::ftDate);
    table.AddFieldDef("Ok", TFieldType::ftBoolean);
    table.Open();
    table.Append();
    table.Post();  // all null
    table.Append();
    table.FieldByName("Menge").SetValue(0.0);
    table.FieldByName("Anzahl").SetValue(0);
    table.FieldByName("Ok").SetValue(false);
    table.Post();
    table.Append();
    table.FieldByName("Menge").SetValue(1234.5);
    table.FieldByName("Anzahl").SetValue(1234567890);
    table.FieldByName("Datum").SetValue(QDate(2026, 12, 17));
    table.FieldByName("Ok").SetValue(true);
    table.Post();

    TvykMemTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetDataSet(&table);
    // Reads the text a view would show for a cell.
    const auto text = [&](int row, int column) {
        return model.index(row, column).data().toString();
    };
    EXPECT_EQ((QStringList{text(0, 0), text(0, 1), text(0, 2), text(0, 3)}),
              (QStringList{"", "", "", ""}));
    // The text of a null cell is merely empty. ValueRole goes further and gives an invalid
    // variant, so code can tell null from an empty text.
    EXPECT_FALSE(model.index(0, 0).data(TvykMemTableModel::ValueRole).isValid());
    // Column 2 is left out because this record was given no date.
    EXPECT_EQ((QStringList{text(1, 0), text(1, 1), text(1, 3)}), (QStringList{"0", "0", "False"}));
    // Numbers without a format get a decimal comma but no thousands separators.
    EXPECT_EQ((QStringList{text(2, 0), text(2, 1), text(2, 2), text(2, 3)}),
              (QStringList{"1234,5", "1234567890", "17.12.2026", "True"}));
    EXPECT_EQ(model.index(2, 0).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));

    // Each entry gives field name, caption and format. "MENGE" finds the field "Menge" despite the
    // case, and "Fehlt" names no field at all: its column exists, but has field index -1 and empty
    // cells.
    model.SetColumns({{"Datum", "Tag", ""}, {"MENGE", "Menge kg", ",0.000"}, {"Fehlt", "", ""}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Menge kg");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, TvykMemTableModel::FieldNameRole).toString(),
              "MENGE");
    // The format adds the thousands separator and fixes three decimals, so 1234.5 becomes
    // 1.234,500.
    EXPECT_EQ(text(2, 1), "1.234,500");
    EXPECT_EQ(text(0, 1), "");  // null stays empty with a format
    EXPECT_EQ(text(1, 1), "0,000");
    EXPECT_EQ(model.FieldIndex(2), -1);
    EXPECT_EQ(text(2, 2), "");
}

TEST(GridModel, WorksWithTheColumnRule) {
    TvykMemTable table;
    table.AddFieldDef("vykguid", TFieldType::ftString, 38);
    table.AddFieldDef("name", TFieldType::ftString, 20);
    table.AddFieldDef("menge", TFieldType::ftFloat);
    table.Open();
    TvykDBGrid grid;
    grid.SetDataSet(&table);
    TvykGridColumnRule rule(grid);
    // Leaves only "name" visible: "vykguid" is passed over, and "menge" comes after the first
    // suitable field. The table has no records, so the fields alone decide.
    rule.CreateAllItems(false);
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(rule.FieldName(0), "vykguid");
}

}  // namespace
