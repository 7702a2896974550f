/*
 * Exercises the in-memory table: typed fields with null, the browse, edit and insert states,
 * cursor movement, filter, index, and copying between tables. Tables are filled through AddArticle
 * or through Append, SetValue and Post, and then checked by walking the cursor with Numbers or by
 * reading fields of the current record. Several tables can be attached to one set of rows, each
 * with its own cursor and filter, so a change made through one has to show in the others. Field
 * definitions come before Open, and values can be set only after Append or Edit.
 */
#include "platform/memtable/MemTable.h"
#include "support/ArticleTable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include <stdexcept>

namespace {

// Collects "Nr" of the visible rows in the current order. The walk moves the table's own cursor
// and leaves it at the end, so a test that needs a certain record has to position again
// afterwards.
QList<int> Numbers(TvykMemTable& table) {
    QList<int> result;
    for (table.First(); !table.Eof(); table.Next()) {
        result << int(table.FieldByName("Nr").AsInteger());
    }
    return result;
}

TEST(MemTable, NullStaysDistinctFromZeroEmptyAndFalse) {
    TvykMemTable table;
    table.AddFieldDef("Text", TFieldType::ftString, 10);
    table.AddFieldDef("Zahl", TFieldType::ftInteger);
    table.AddFieldDef("Flag", TFieldType::ftBoolean);
    table.Open();
    table.Append();
    // Posted without setting a value, so all three fields of this record stay null. The second
    // record sets an empty string, 0 and false explicitly, and these count as values.
    table.Post();
    table.Append();
    table.FieldByName("Text").SetValue(QString(""));
    table.FieldByName("Zahl").SetValue(0);
    table.FieldByName("Flag").SetValue(false);
    table.Post();

    table.First();
    EXPECT_TRUE(table.FieldByName("Text").IsNull());
    EXPECT_TRUE(table.FieldByName("Zahl").IsNull());
    EXPECT_TRUE(table.FieldByName("Flag").IsNull());
    table.Next();
    EXPECT_FALSE(table.FieldByName("Text").IsNull());
    EXPECT_FALSE(table.FieldByName("Zahl").IsNull());
    EXPECT_FALSE(table.FieldByName("Flag").IsNull());
}

TEST(MemTable, ValuesAreConvertedToTheFieldTypeOrRefused) {
    TvykMemTable table;
    table.AddFieldDef("Small", TFieldType::ftSmallint);
    table.AddFieldDef("Menge", TFieldType::ftFloat);
    table.AddFieldDef("Datum", TFieldType::ftDate);
    table.AddFieldDef("Flag", TFieldType::ftBoolean);
    table.Open();
    table.Append();
    // Spaces around the number are ignored, and text uses a decimal point whatever the locale.
    table.FieldByName("Menge").SetValue(QString(" 2.5 "));
    table.FieldByName("Datum").SetValue(QString("2024-05-06"));
    table.FieldByName("Flag").SetValue(QString("TRUE"));
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 2.5);
    EXPECT_EQ(table.FieldByName("Datum").Value().toDate(), QDate(2024, 5, 6));
    EXPECT_TRUE(table.FieldByName("Flag").AsBoolean());

    // 40000 is above 32767, the largest 16-bit signed value. It is refused rather than wrapped to
    // a negative number.
    EXPECT_THROW(table.FieldByName("Small").SetValue(40000), TvykDataSetError);
    // Unlike MemIniFile::ReadFloat, the table takes no decimal comma.
    EXPECT_THROW(table.FieldByName("Menge").SetValue(QString("2,5")), TvykDataSetError);
    EXPECT_THROW(table.FieldByName("Flag").SetValue(QString("yes")), TvykDataSetError);
    EXPECT_THROW(table.FieldByName("Datum").SetValue(QString("gestern")), TvykDataSetError);
}

TEST(MemTable, StateRulesAreEnforced) {
    TvykMemTable table;
    table.AddFieldDef("Nr", TFieldType::ftInteger);
    EXPECT_THROW(table.Append(), TvykDataSetError);  // closed
    EXPECT_EQ(table.FindField("Nr"), -1);            // no field objects while closed
    table.Open();
    EXPECT_THROW(table.AddFieldDef("X", TFieldType::ftString), TvykDataSetError);
    EXPECT_THROW(table.FieldByName("Nr").SetValue(1), TvykDataSetError);  // not editing
    EXPECT_THROW(table.Edit(), TvykDataSetError);                         // no record
    EXPECT_THROW(table.FieldByName("Fehlt"), TvykDataSetError);

    TvykMemTable empty;
    // A table without field definitions can't be opened.
    EXPECT_THROW(empty.Open(), TvykDataSetError);
    EXPECT_THROW(empty.AddFieldDef("Cur", TFieldType::ftCursor), TvykDataSetError);
}

TEST(MemTable, CursorEditCancelDelete) {
    TvykMemTable table;
    MakeArticles(table);
    // An open table without rows is at both ends at once and has record number 0, since real
    // records count from 1.
    EXPECT_TRUE(table.Eof() && table.Bof());
    EXPECT_EQ(table.RecNo(), 0);
    for (int nr = 1; nr <= 3; ++nr) {
        AddArticle(table, nr, QString("A%1").arg(nr), nr * 1.5);
    }
    EXPECT_EQ(table.RecNo(), 3);  // stands on the appended record
    EXPECT_EQ(Numbers(table), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(table.Eof());

    // Record numbers start at 1, so this is the record with Nr 2 and the name "A2".
    table.SetRecNo(2);
    table.Edit();
    table.FieldByName("Name").SetValue("geändert");
    // Cancel drops the edit, and the posted name "A2" is back.
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "A2");
    table.Edit();
    table.FieldByName("Name").SetValue("geändert");
    table.Next();  // moving posts the pending edit
    table.Prior();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "geändert");

    // After a delete the cursor stands on the record that followed, here Nr 3. When the last
    // record goes, as in the next delete, it falls back to the one before, Nr 1.
    table.Delete();
    EXPECT_EQ(table.FieldByName("Nr").AsInteger(), 3);
    table.Last();
    table.Delete();
    EXPECT_EQ(table.FieldByName("Nr").AsInteger(), 1);
    EXPECT_EQ(table.RecordCount(), 1);
    table.Append();
    table.Delete();  // deleting an unposted record cancels it
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST(MemTable, LocateByOneOrSeveralFields) {
    TvykMemTable table;
    MakeArticles(table);
    AddArticle(table, 1, "Mehl", 10.0);
    AddArticle(table, 2, "Salz", 2.0);
    AddArticle(table, 3, "Salz", 5.0);
    AddArticle(table, 4, "Zucker");

    // Field names are separated by semicolons and the values follow in the same order. Rows 2 and
    // 3 are both "Salz", and only the quantity 5.0 picks row 3.
    EXPECT_TRUE(table.Locate("Name;Menge", {QString("Salz"), 5.0}));
    EXPECT_EQ(table.RecNo(), 3);
    // The cursor stands on row 3 here and row 2 is still found, so the search isn't limited to the
    // rows after the cursor.
    EXPECT_TRUE(table.Locate("Nr", {QString("2")}));  // converted to the field type
    EXPECT_EQ(table.RecNo(), 2);
    // With both options set, "zu" finds "Zucker": case is ignored and the beginning of the value
    // is enough. Without options, "salz" below doesn't match "Salz".
    EXPECT_TRUE(table.Locate("Name", {QString("zu")}, {true, true}));
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_TRUE(table.Locate("Menge", {QVariant()}));  // null finds null
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_FALSE(table.Locate("Name", {QString("salz")}));
    // Text that can't be converted to the field type counts as not found; unlike SetValue, Locate
    // doesn't throw for it.
    EXPECT_FALSE(table.Locate("Nr", {QString("abc")}));
    EXPECT_EQ(table.RecNo(), 4);  // a failed locate keeps the cursor
}

TEST(MemTable, FilterAndIndexOrderTheRowsOfOneTable) {
    TvykMemTable table;
    MakeArticles(table);
    AddArticle(table, 1, "Mehl", 10.0);
    AddArticle(table, 2, "Salz", 2.0);
    AddArticle(table, 3, "Hefe", 5.0);
    // Keeps the quantities 10 and 5, so the rows 1 and 3 remain. The function takes effect through
    // SetFiltered and can be switched off again without being removed.
    table.SetFilter([](const TvykRecordRef& r) { return r.Value("Menge").toDouble() > 3; });
    table.SetFiltered(true);
    EXPECT_EQ(Numbers(table), (QList<int>{1, 3}));
    AddArticle(table, 4, "Salz", 1.0);  // posted but filtered out
    EXPECT_EQ(table.RecordCount(), 2);

    // Sorts by Name and then by Nr. Hefe (3) comes first, then Mehl (1), and the two Salz rows are
    // ordered by number, 2 before 4.
    table.vykAddIndex("ByName", "Name;Nr");
    EXPECT_THROW(table.vykAddIndex("ByName", "Name"), TvykDataSetError);
    EXPECT_THROW(table.vykAddIndex("Bad", "Fehlt"), TvykDataSetError);
    table.SetFiltered(false);
    table.SetIndexName("ByName");
    EXPECT_EQ(Numbers(table), (QList<int>{3, 1, 2, 4}));
    // An empty index name goes back to the order in which the rows were added.
    table.SetIndexName("");
    EXPECT_EQ(Numbers(table), (QList<int>{1, 2, 3, 4}));
}

TEST(MemTable, DisabledControlsHoldBackCallbacksUntilTheLastEnable) {
    TvykMemTable table;
    MakeArticles(table);
    int scrolls = 0;
    int posts = 0;
    table.SetAfterScroll([&](TvykMemTable&) { ++scrolls; });
    table.SetAfterPost([&](TvykMemTable&) { ++posts; });
    QSignalSpy changed(&table, &TvykMemTable::DataSetChanged);

    // Disabling is counted: two calls here need two EnableControls before anything is reported.
    table.DisableControls();
    table.DisableControls();
    AddArticle(table, 1, "A");
    AddArticle(table, 2, "B");
    table.First();
    table.EnableControls();
    EXPECT_EQ(changed.count(), 0);
    // The count reaches zero, and all changes made meanwhile are reported by one DataSetChanged.
    // The scroll and post callbacks of that time are dropped, not delivered late.
    table.EnableControls();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(posts, 0);

    // First left the cursor on row 1, so this moves to row 2 and gives the one scroll. The append
    // that follows adds a post but no scroll.
    table.Next();
    AddArticle(table, 3, "C");
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(posts, 1);
    table.EnableControls();  // unmatched enable does not go below zero
    EXPECT_FALSE(table.ControlsDisabled());
}

// Three tables work on the same rows: the master with no filter, one view for a name and one for a
// quantity.
TEST(MemTable, AttachedViewsShareRowsButNotCursorOrFilter) {
    TvykMemTable master;
    MakeArticles(master);
    TvykMemTable salz;
    TvykMemTable viel;
    // A view defines no fields of its own. It has to be attached before Open, which would
    // otherwise throw for want of a structure.
    salz.AttachTo(master);
    viel.AttachTo(master);
    salz.Open();
    viel.Open();
    salz.SetFilter([](const TvykRecordRef& r) { return r.Value("Name") == "Salz"; });
    salz.SetFiltered(true);
    viel.SetFilter([](const TvykRecordRef& r) { return r.Value("Menge").toDouble() >= 5; });
    viel.SetFiltered(true);

    AddArticle(master, 1, "Salz", 1.0);
    // The new row doesn't pass the filter of the view that adds it, yet it reaches the master and
    // the other view.
    AddArticle(salz, 2, "Mehl", 10.0);  // appended through one view, visible in the other
    AddArticle(viel, 3, "Salz", 7.0);
    EXPECT_EQ(Numbers(master), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Numbers(salz), (QList<int>{1, 3}));
    EXPECT_EQ(Numbers(viel), (QList<int>{2, 3}));

    // The cursors are placed apart on purpose, salz on Nr 1 and viel on Nr 3, so that the master's
    // edit of Nr 3 would show if it moved salz.
    salz.First();
    viel.Last();
    master.Locate("Nr", {3});
    master.Edit();
    // The quantity drops from 7 to 0.5, below the limit of 5, so the row leaves viel. It stays in
    // salz, whose filter looks at the name only.
    master.FieldByName("Menge").SetValue(0.5);
    master.Post();
    EXPECT_EQ(salz.FieldByName("Nr").AsInteger(), 1);  // own cursor unchanged
    EXPECT_EQ(Numbers(viel), (QList<int>{2}));         // filter sees the edit

    // After Post the master still stands on Nr 3, so this is the row deleted from the shared data.
    master.Delete();
    EXPECT_EQ(Numbers(salz), (QList<int>{1}));
    // The master counts as attached to its own data: it has position 0, salz 1 and viel 2.
    EXPECT_EQ(master.Common().AttachCount(), 3);
    EXPECT_EQ(master.Common().vykAttachTable(2), &viel);
}

TEST(MemTable, StructureRebuiltThroughOneViewIsSeenByAll) {
    TvykMemTable master;
    MakeArticles(master);
    AddArticle(master, 1, "A");
    TvykMemTable view;
    view.AttachTo(master);
    view.Open();
    master.Close();
    // Clears the structure shared by both tables, which also closes the view although only the
    // master was closed by hand.
    master.ClearFields();
    EXPECT_FALSE(view.Active());  // no structure left to show
    master.AddFieldDef("Charge", TFieldType::ftString, 10);
    master.Open();
    master.Append();
    master.FieldByName("Charge").SetValue("L1");
    master.Post();
    // The view doesn't reopen by itself when the master does. Its own Open picks up the rebuilt
    // structure with the single field "Charge".
    view.Open();
    EXPECT_EQ(view.FieldCount(), 1);
    EXPECT_EQ(view.FieldByName("Charge").AsString(), "L1");
}

TEST(MemTable, AttachTableReportsPositionsAndRange) {
    TvykMemTable master;
    // Held by pointer so that the view can be destroyed in the middle of the test while the master
    // and its common data live on.
    auto second = std::make_unique<TvykMemTable>();
    second->AttachTo(master);
    TvykMemTableCommon& common = master.Common();
    EXPECT_EQ(common.vykAttachTable(0), &master);
    EXPECT_EQ(common.vykAttachTable(1), second.get());
    // The destructor detaches the view. Its position isn't removed, so index 1 gives null while
    // index 2 is out of range.
    second.reset();
    EXPECT_EQ(common.vykAttachTable(1), nullptr);  // detached position stays empty
    EXPECT_THROW(common.vykAttachTable(2), std::out_of_range);
    EXPECT_THROW(common.vykAttachTable(-1), std::out_of_range);
    EXPECT_EQ(common.vykAttachTable(0), &master);  // the lock was released
}

TEST(MemTable, CopyRecordWithoutPostLeavesTheDestinationInInsertState) {
    TvykMemTable source;
    MakeArticles(source);
    AddArticle(source, 7, "Hefe", 2.5);
    TvykMemTable destination;
    // Fields are matched by name. The source's "Nr" has no counterpart here and is left out, and
    // "Extra" exists only here and stays null.
    destination.AddFieldDef("Name", TFieldType::ftString, 20);
    destination.AddFieldDef("Menge", TFieldType::ftFloat);
    destination.AddFieldDef("Extra", TFieldType::ftString, 5);
    destination.Open();

    source.First();
    // Appends to the destination and fills the fields, but leaves the record open so that the
    // caller can set more values before calling Post. The flag that holds back the post must be
    // off again afterwards, or later copies would stay unposted too.
    destination.vykCopyRecordWithoutPost(source, destination);
    EXPECT_EQ(destination.State(), TDataSetState::dsInsert);
    EXPECT_EQ(destination.FieldByName("Name").AsString(), "Hefe");
    EXPECT_DOUBLE_EQ(destination.FieldByName("Menge").AsFloat(), 2.5);
    EXPECT_TRUE(destination.FieldByName("Extra").IsNull());
    EXPECT_FALSE(destination.vykDoNotPostInCopyRecords);
    destination.Post();

    source.First();
    destination.CopyRecords(source, destination, 1);  // a plain copy posts again
    EXPECT_EQ(destination.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(destination.RecordCount(), 2);
}

TEST(MemTable, StructureCopyMakesFieldObjectsOnlyForListedClasses) {
    // Differs from its base only in the class name it reports, so the different result below can
    // come from nothing but that name.
    class TFDQuery : public TvykMemTable {
    public:
        QString DataSetClassName() const override { return "TFDQuery"; }
    };
    TvykMemTable table;
    MakeArticles(table);
    TFDQuery query;
    query.AddFieldDef("Nr", TFieldType::ftInteger);

    TvykMemTable fromTable;
    // Copying from a plain table brings over the three definitions, but the field objects appear
    // only with Open.
    fromTable.CreateTableAs(table);
    EXPECT_EQ(fromTable.FieldDefs().size(), 3);
    EXPECT_FALSE(fromTable.HasFieldObjects());
    fromTable.Open();
    EXPECT_EQ(fromTable.FieldCount(), 3);

    TvykMemTable fromQuery;
    // For a source that calls itself TFDQuery the field objects exist right after the copy,
    // without Open.
    fromQuery.CreateTableAs(query);
    EXPECT_TRUE(fromQuery.HasFieldObjects());
}

TEST(MemTable, LoadFromDataSetCopiesMatchingFieldsOfVisibleRows) {
    TvykMemTable source;
    MakeArticles(source);
    AddArticle(source, 1, "Mehl", 1.0);
    AddArticle(source, 2, "Salz", 2.0);
    // Hides row 1. The load takes what the source shows, so one row arrives and not two.
    source.SetFilter([](const TvykRecordRef& r) { return r.Value("Nr").toInt() == 2; });
    source.SetFiltered(true);
    TvykMemTable target;
    // "NAME" is filled from the source's "Name": field names match without regard to case, and the
    // two types may differ.
    target.AddFieldDef("NAME", TFieldType::ftWideString, 20);
    target.AddFieldDef("Menge", TFieldType::ftString, 10);  // converted to text
    target.AddFieldDef("Neu", TFieldType::ftInteger);
    target.Open();
    target.LoadFromDataSet(source);
    ASSERT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldByName("Name").AsString(), "Salz");
    // The number 2.0 becomes the text "2", without decimals.
    EXPECT_EQ(target.FieldByName("Menge").AsString(), "2");
    EXPECT_TRUE(target.FieldByName("Neu").IsNull());

    TvykMemTable attached;
    attached.AttachTo(target);
    attached.Open();
    // The attached table shares its rows with the target, so it would be loading from itself. This
    // is refused, and the existing row is kept.
    EXPECT_THROW(attached.LoadFromDataSet(target), TvykDataSetError);
    EXPECT_EQ(target.RecordCount(), 1);
}

TEST(MemTable, TakeOverContentReplacesRowsForEveryView) {
    TvykMemTable target;
    MakeArticles(target);
    AddArticle(target, 1, "alt");
    TvykMemTable view;
    view.AttachTo(target);
    view.Open();

    TvykMemTable fresh;
    fresh.AddFieldDef("Charge", TFieldType::ftString, 10);
    fresh.Open();
    fresh.Append();
    fresh.FieldByName("Charge").SetValue("C1");
    fresh.Post();
    // Moves structure and rows over and leaves the source closed and without definitions. The
    // field "Charge" replaces the article fields, for the attached view as well.
    target.TakeOverContent(fresh);

    EXPECT_FALSE(fresh.Active());
    EXPECT_TRUE(fresh.FieldDefs().isEmpty());
    EXPECT_EQ(target.FieldByName("Charge").AsString(), "C1");
    EXPECT_EQ(view.RecordCount(), 1);
    // The view stays open through the exchange but is positioned here before its field is read.
    view.First();
    EXPECT_EQ(view.FieldByName("Charge").AsString(), "C1");
}

TEST(MemTable, AppendRecordsAddsAllRowsWithOneNotificationOrNone) {
    TvykMemTable table;
    MakeArticles(table);
    TvykMemTable view;
    view.AttachTo(table);
    view.Open();
    int posts = 0;
    table.SetAfterPost([&](TvykMemTable&) { ++posts; });
    QSignalSpy changed(&table, &TvykMemTable::DataSetChanged);
    QSignalSpy viewChanged(&view, &TvykMemTable::DataSetChanged);
    AddArticle(table, 1, "Salz");
    // Clears only the table's own spy. The view's spy keeps the signal from the single post, which
    // is why its count reaches 2 below.
    changed.clear();
    posts = 0;

    // Values go to the fields in their defined order and are converted like those of SetValue. The
    // second row gives only the number, so its name and quantity stay null.
    table.AppendRecords({{2, "Mehl", "2.5"}, {QString("3")}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(viewChanged.count(), 2);  // one for the single post, one for the batch
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(table.RecNo(), 3);  // on the last appended row
    EXPECT_TRUE(table.FieldByName("Name").IsNull());
    EXPECT_EQ(Numbers(table), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Numbers(view), (QList<int>{1, 2, 3}));
    table.SetRecNo(2);
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 2.5);

    // A value that does not fit, or too many values, append nothing.
    for (const QVariantList& bad :
         {QVariantList{4, "Zucker", "viel"}, QVariantList{5, "Zucker", 1.0, "zu viel"}}) {
        // Written with try and catch because the message is checked too. Without an exception,
        // ADD_FAILURE reports the case.
        try {
            // The first row is good and the second is not: "viel" is no number, and four values
            // are too many for three fields. The message counts rows from 1, and the good row
            // isn't added either.
            table.AppendRecords({{6, "Öl"}, bad});
            ADD_FAILURE() << "no error";
        } catch (const TvykDataSetError& error) {
            EXPECT_TRUE(error.Message().contains("Zeile 2")) << error.Message().toStdString();
        }
    }
    EXPECT_EQ(Numbers(table), (QList<int>{1, 2, 3}));

    TvykMemTable closed;
    closed.AddFieldDef("Nr", TFieldType::ftInteger);
    EXPECT_THROW(closed.AppendRecords({{1}}), TvykDataSetError);
}

}  // namespace
