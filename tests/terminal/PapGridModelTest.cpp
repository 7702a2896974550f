/*
 * Posts, deletes and closes rows in an in-memory table while a grid model is attached, and checks
 * after these steps that the model's row count and cell texts follow. Qt's model tester watches
 * from before the table is attached, so a row change announced wrongly aborts the run.
 */
#include "platform/memtable/MemTable.h"
#include "terminal/PapGridModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace {

void AddPosition(TvykMemTable& table, int pos, const QString& artnr, double menge,
                 const QString& einh) {
    table.Append();
    table.FieldByName("pap_pos").SetValue(pos);
    table.FieldByName("pap_artnr").SetValue(artnr);
    table.FieldByName("menge_wiegung").SetValue(menge);
    table.FieldByName("art_einh").SetValue(einh);
    table.Post();
}

// The positions grid's model keeps Qt's model contract through loading, posting,
// deleting and closing, and shows the quantities with the row's unit.
TEST(PapGridModel, KeepsTheModelContractAndShowsQuantitiesWithTheUnit) {
    TvykMemTable table;
    table.AddFieldDef("pap_pos", TFieldType::ftInteger);
    table.AddFieldDef("pap_artnr", TFieldType::ftString, 20);
    table.AddFieldDef("menge_wiegung", TFieldType::ftFloat);
    table.AddFieldDef("art_einh", TFieldType::ftString, 10);
    table.Open();

    TPapGridModel model;
    // Created before SetDataSet, so attaching the table is checked as well as the later posts and
    // deletes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetDataSet(&table);
    AddPosition(table, 1, "4711", 1.5, "kg");
    AddPosition(table, 2, "4712", 1234.25, "g");
    ASSERT_EQ(model.rowCount(), 2);
    // Column 4 joins menge_wiegung and art_einh, with three decimals and German separators:
    // 1234.25 and "g" give "1.234,250 g".
    EXPECT_EQ(model.index(0, 4).data().toString(), "1,500 kg");
    EXPECT_EQ(model.index(1, 4).data().toString(), "1.234,250 g");

    table.First();
    table.Delete();
    EXPECT_EQ(model.rowCount(), 1);
    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
