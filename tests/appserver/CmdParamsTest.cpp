/*
 * Checks how command parameters and command results behave as plain values, with no server
 * involved. Parameters go in typed, are kept as text together with a field type, and come back
 * through typed lookups that take a default for a missing name or unreadable text. A result works
 * out its success flag and content parameters from the answer text it is given, and a later answer
 * or error replaces what the earlier one left.
 */
#include "appserver/CmdParams.h"

#include <gtest/gtest.h>

namespace {

TEST(CmdParamList, AddStoresTextFormsAndTypes) {
    TvykCmdParamList list;
    list.Add("Int", 12);
    list.Add("Float", 12.5);
    list.Add("Bool", true);
    list.Add("Date", QDateTime(QDate(2024, 2, 29), QTime(13, 5), Qt::UTC));
    list.AddVariant("Single", QVariant(1.5f));
    list.AddVariant("VarInt", QVariant(7));
    // An empty name is dropped without an error, so eight calls leave six entries and the indexes
    // below match the named ones.
    list.Add("", 1);
    list.Add("", QStringLiteral("x"));
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.FList[0].Value, "12");
    // An integer is typed as a string, so FieldType alone cannot tell it from text.
    EXPECT_EQ(list.FList[0].FieldType, TFieldType::ftString);
    EXPECT_EQ(list.FList[1].Value, "12.5");
    EXPECT_EQ(list.FList[1].FieldType, TFieldType::ftFloat);
    EXPECT_EQ(list.FList[2].Value, "True");
    EXPECT_EQ(list.FList[2].FieldType, TFieldType::ftBoolean);
    EXPECT_TRUE(list.FList[3].Value.startsWith("2024-02-29T")) << list.FList[3].Value.toStdString();
    EXPECT_EQ(list.FList[3].FieldType, TFieldType::ftString);
    EXPECT_EQ(list.FList[4].Value, "1.5");
    EXPECT_EQ(list.FList[5].Value, "7");
}

TEST(CmdParamList, LookupIsCaseInsensitiveAndTakesTheFirst) {
    TvykCmdParamList list;
    list.Add("UserId", QStringLiteral("7"));
    // Both spellings match the lookup of "userid"; getting 7 and not 8 shows that a duplicate does
    // not overwrite the first entry.
    list.Add("USERID", QStringLiteral("8"));
    list.Add("Menge", QStringLiteral("12.5"));
    list.Add("Flag", QStringLiteral("0"));
    list.Add("Yes", QStringLiteral("true"));
    list.Add("Wann", QStringLiteral("2024-02-29T13:05:00.000Z"));
    list.Add("Kaputt", QStringLiteral("gestern"));
    EXPECT_EQ(list.ValueAsInteger("userid", -1), 7);
    // "12.5" is no integer, so the default comes back instead of a truncated 12.
    EXPECT_EQ(list.ValueAsInteger("Menge", -1), -1);
    EXPECT_DOUBLE_EQ(list.ValueAsDouble("menge", -1), 12.5);
    EXPECT_FALSE(list.ValueAsBoolean("Flag", true));
    EXPECT_TRUE(list.ValueAsBoolean("yes", false));
    EXPECT_TRUE(list.ValueAsBoolean("Missing", true));
    EXPECT_EQ(list.ValueAsString("Missing", "d"), "d");
    EXPECT_EQ(list.ValueAsDateTime("Wann", {}).toUTC(),
              QDateTime(QDate(2024, 2, 29), QTime(13, 5), Qt::UTC));
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(list.ValueAsDateTime("Kaputt", fallback), fallback);
    EXPECT_EQ(list.ValueAsDateTime("Missing", fallback), fallback);
}

TEST(CmdResult, ContentParametersComeFromTheResultInEitherForm) {
    TvykAppServerCmdResult result;
    EXPECT_EQ(result.ErrorCodeText(), " - ");
    result.SetData(
        "<?xml version=\"1.0\"?><vykDaten><Result status=\"OK\"><UserId>7</UserId>"
        "<Rows><row>1</row></Rows></Result></vykDaten>",
        TvykASCmdType::ctXml);
    EXPECT_TRUE(result.FSuccess);
    // Rows has child elements and is left out; only the plain text value UserId counts.
    ASSERT_EQ(result.FContentParamList.Count(), 1);
    EXPECT_EQ(result.FContentParamList.ValueAsInteger("UserId", 0), 7);

    result.SetData(R"({"vykDaten":{"status":"OK","Result":{"UserId":8,"Name":"demo"}}})",
                   TvykASCmdType::ctJSON);
    // Getting 8 shows the list was rebuilt: had it been appended to, the first match would still
    // be 7.
    EXPECT_EQ(result.FContentParamList.ValueAsInteger("UserId", 0), 8);
    EXPECT_EQ(result.FContentParamList.ValueAsString("Name", ""), "demo");

    result.SetError("C01", "No content");
    EXPECT_FALSE(result.FSuccess);
    EXPECT_EQ(result.ErrorCodeText(), "C01 - No content");
    EXPECT_EQ(result.FContentParamList.Count(), 0);
}

TEST(CmdParams, InitKeepsTheParameterList) {
    TvykAppServerCmdParams params;
    params.ParamList.Add("A", 1);
    params.Cmd = "X";
    params.InitVykUserMode();
    // The command is reset but the parameter survives, so a reused object carries its old
    // parameters into the next command.
    EXPECT_EQ(params.Cmd, "");
    EXPECT_EQ(params.Authentication, TvykAuthentication::atAppServerToken);
    EXPECT_EQ(params.ParamList.Count(), 1);
    params.Init();
    EXPECT_EQ(params.Authentication, TvykAuthentication::atIntVykAppServerToken);
}

}  // namespace
