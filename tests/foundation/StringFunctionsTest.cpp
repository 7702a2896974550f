/*
 * Pins down the string helpers on small literal inputs: splitting and joining lists, padding,
 * searching, rewriting, placeholders, character classes, check digits and file lists. The calls
 * are static and the tests share no state, so they can run in any order. Many expectations fix
 * edge cases that differ from what Qt does by itself, such as positions counted from 1 and the
 * results for empty or missing parts; these are the behaviour callers can rely on.
 */
#include "foundation/StringFunctions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using S = TvykStringFunctions;

// Tokens are counted from 1 and returned untrimmed. Index 0, an index past the end and an empty
// token all give an empty string, so the result alone cannot tell them apart.
TEST(StrToken, TokensAndCounts) {
    const QChar bar = u'|';
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("C01|No content"), bar, 2),
              QStringLiteral("No content"));
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("a||b"), bar, 3), QStringLiteral("b"));
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("a||b"), bar, 2), QString());
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("|a"), bar, 2), QStringLiteral("a"));
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("abc"), bar, 2), QString());
    EXPECT_EQ(S::StrTokenAt(QStringLiteral("abc"), bar, 0), QString());
    EXPECT_EQ(S::StrTokenAt(QStringLiteral(" a | b"), bar, 2), QStringLiteral(" b"));

    // The two counts part at an empty token: "a||b" is 1 for the first, which stops after "a", and
    // 3 for the second. An empty text counts 0 in both, but a lone "|" counts as two empty tokens
    // in the second.
    const struct {
        const char* text;
        int count;     // stops at the first empty token
        int countAll;  // every token StrTokenAt reaches
    } cases[] = {
        {"a|b|c", 3, 3}, {"a|b|", 2, 3}, {"a||b", 1, 3}, {"|a", 0, 2},
        {"", 0, 0},      {"abc", 1, 1},  {"|", 0, 2},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(S::StrTokenCount(text, bar), c.count) << c.text;
        EXPECT_EQ(S::StrTokenCountAll(text, bar), c.countAll) << c.text;
    }
}

// A list split by token count keeps every item, also those after an empty one.
TEST(StrToken, ListSplittingKeepsItemsAfterAnEmptyToken) {
    QStringList list{QStringLiteral("old")};
    // The old content is replaced, and the blank middle item is trimmed to an empty one but keeps
    // its place.
    S::StringToStringList(QStringLiteral("a; ;c"), u';', list);
    EXPECT_EQ(list, (QStringList{"a", "", "c"}));
    S::StringToStringList(QString(), u';', list);
    EXPECT_EQ(list.size(), 3);  // an empty text leaves the list alone

    // The "x" and the empty item, present in just one of the two lists, do not reach the result.
    EXPECT_EQ(S::JustFromStringDelimiter(QStringLiteral("a,c,d"), QStringLiteral("a,,c,x,d"), u','),
              QStringLiteral("a,c,d"));
}

TEST(StrToken, SeparatorTexts) {
    // The separator matches regardless of case, so "AND" and "and" both split.
    EXPECT_EQ(S::StrTokenAtEx(QStringLiteral("aANDbandc"), QStringLiteral("and"), 3),
              QStringLiteral("c"));
    // Counting stops at the empty token between the two adjacent separators, after "a" and "b".
    EXPECT_EQ(S::StrTokenCountEx(QStringLiteral("a--b----c"), QStringLiteral("--")), 2);
    // With all four of these characters in the text, nothing is split: the count is 0 and the
    // first token is empty, although "x" occurs after other characters.
    const QString allMarkers = QStringLiteral("\x7F~\xBF") + QChar(0x1101) + QStringLiteral("x");
    EXPECT_EQ(S::StrTokenCountEx(allMarkers, QStringLiteral("x")), 0);
    EXPECT_EQ(S::StrTokenAtEx(allMarkers, QStringLiteral("x"), 1), QString());
}

TEST(Padding, PadLAndPadR) {
    // A text longer than the width is cut at its right end. Width 0 with an empty fill means 80
    // columns of blanks, hence 79 blanks before "7". With fill "ab" and width 4, "7" grows to
    // "ab7" and then to "abab7", as whole fill texts are added until the width is reached.
    const struct {
        const char* text;
        int width;
        const char* fill;
        QString expected;
    } cases[] = {
        {"123", 10, "0", QStringLiteral("0000000123")},
        {"12345678901", 10, "0", QStringLiteral("1234567890")},
        {"7", 0, "", QString(79, u' ') + u'7'},
        {"7", 4, "ab", QStringLiteral("abab7")},  // a fill text may overshoot
        {"", 3, "x", QStringLiteral("xxx")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::PadL(QString::fromLatin1(c.text), c.width, QString::fromLatin1(c.fill)),
                  c.expected)
            << c.text;
    }
    // A null character as fill is treated like a blank.
    EXPECT_EQ(S::PadL(QStringLiteral("7"), 3, QString(QChar(u'\0'))), QStringLiteral("  7"));
    EXPECT_EQ(S::PadR(QStringLiteral("7"), 3, QStringLiteral("0")), QStringLiteral("700"));
    EXPECT_EQ(S::PadR(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // Of the three spare blanks the odd one goes to the left side.
    EXPECT_EQ(S::CenterString(QStringLiteral("ab"), 5), QStringLiteral("  ab "));
    EXPECT_EQ(S::CenterString(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // The number is padded as text, so the zeros stand before the minus sign.
    EXPECT_EQ(S::StrZero(-5, 4), QStringLiteral("00-5"));
}

TEST(ListText, AddToStringFamily) {
    const QString comma = QStringLiteral(",");
    EXPECT_EQ(S::AddToString(QString(), QStringLiteral("x"), comma), QStringLiteral("x"));
    // A blank addition counts as empty, so neither it nor a separator is added.
    EXPECT_EQ(S::AddToString(QStringLiteral("a"), QStringLiteral("  "), comma),
              QStringLiteral("a"));
    EXPECT_EQ(S::AddToString(QStringLiteral("a"), QStringLiteral("b"), QString()),
              QStringLiteral("ab"));
    EXPECT_EQ(S::AddToString(QStringLiteral("a"), QStringLiteral(" b"), comma),
              QStringLiteral("a, b"));
    // A blank start gets no separator, but its blanks are kept.
    EXPECT_EQ(S::AddToString(QStringLiteral("  "), QStringLiteral("b"), comma),
              QStringLiteral("  b"));
    // This variant writes the separator even when the addition is empty.
    EXPECT_EQ(S::AddToStringAuchLeer(QStringLiteral("a"), QString(), comma), QStringLiteral("a,"));
    EXPECT_EQ(S::AddToStringVorne(QStringLiteral("a"), QStringLiteral("b"), comma),
              QStringLiteral("b,a"));
    EXPECT_EQ(S::AddToStringKommaVorne(QStringLiteral("a")), QStringLiteral(", a"));
    // Leading blanks are skipped when looking for an existing comma, so no second one is put in
    // front.
    EXPECT_EQ(S::AddToStringKommaVorne(QStringLiteral(" ,a")), QStringLiteral(" ,a"));
    EXPECT_EQ(S::CheckDelimiterFirstPos(QStringLiteral("a"), QStringLiteral(";")),
              QStringLiteral(";a"));
    // The flag decides whether empty items keep their place: false drops them, true leaves two
    // separators in a row.
    EXPECT_EQ(S::BuildString({"a", "", "c"}, comma, false), QStringLiteral("a,c"));
    EXPECT_EQ(S::BuildString({"a", "", "c"}, comma, true), QStringLiteral("a,,c"));
    EXPECT_EQ(S::Coalesce({"", "b"}, QStringLiteral("d")), QStringLiteral("b"));
}

TEST(Guid, UpperCaseBracedVersion4) {
    const QString guid = S::MakeGuidString();
    // The fixed 4 is the version digit, and the digit limited to 8, 9, A or B carries the variant
    // bits.
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    EXPECT_NE(guid, S::MakeGuidString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                    .match(S::MakeGuidStringNurZahlen())
                    .hasMatch());
    // Braces, brackets, dashes and underscores are removed and the letters are lowered.
    EXPECT_EQ(S::ConvertGuidStringToUUID(QStringLiteral("{AB-CD_[EF]}")), QStringLiteral("abcdef"));
}

TEST(TextSearch, PositionsAndSplitting) {
    EXPECT_EQ(S::Right(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    // Asking for more characters than there are gives an empty string, whereas QString::right
    // would return the whole text.
    EXPECT_EQ(S::Right(QStringLiteral("ab"), 3), QString());
    // Positions count from 1, so 0 is free to mean "not found".
    EXPECT_EQ(S::ReversePos(QStringLiteral("b"), QStringLiteral("abab")), 4);
    EXPECT_EQ(S::ReversePos(QStringLiteral("x"), QStringLiteral("abab")), 0);
    // Overlapping matches count: the last "aa" in "aaa" starts at 2.
    EXPECT_EQ(S::RightAt(QStringLiteral("aa"), QStringLiteral("aaa")), 2);

    // Both outputs start filled, to show that a failed split still overwrites them.
    QString left = QStringLiteral("L");
    QString right = QStringLiteral("R");
    EXPECT_FALSE(S::SplitIt(QStringLiteral("abc"), QStringLiteral("="), left, right, true));
    EXPECT_EQ(left, QStringLiteral("abc"));
    EXPECT_EQ(right, QString());
    // The split happens at the first separator; later ones stay in the right part.
    EXPECT_TRUE(S::SplitIt(QStringLiteral("k=v=w"), QStringLiteral("="), left, right, false));
    EXPECT_EQ(left, QStringLiteral("k"));
    EXPECT_EQ(right, QStringLiteral("v=w"));
    EXPECT_EQ(S::StringToChar(QString(), u'#'), QChar(u'#'));
}

TEST(TextRewrite, ReplaceAndClean) {
    EXPECT_EQ(S::StringReplaceBetween(QStringLiteral("ab{{x}}cd"), QStringLiteral("{{"),
                                      QStringLiteral("}}"), QStringLiteral("Y")),
              QStringLiteral("abYcd"));
    EXPECT_EQ(S::StringReplaceBetween(QStringLiteral("a<x>b"), QStringLiteral("<"),
                                      QStringLiteral(">"), QStringLiteral("Y")),
              QStringLiteral("aYb"));
    // When the end mark comes before the start mark the result is empty, not the unchanged text.
    EXPECT_EQ(S::StringReplaceBetween(QStringLiteral("a>x<b"), QStringLiteral("<"),
                                      QStringLiteral(">"), QStringLiteral("Y")),
              QString());
    // With both flags true, all matches are replaced in either case. With both false, just the
    // first exact match changes, so "A" and the last "a" stay.
    EXPECT_EQ(S::StringReplaceMultiple(QStringLiteral("Aaxa"), {"a", "x"}, {"b", "y"}, true, true),
              QStringLiteral("bbyb"));
    EXPECT_EQ(S::StringReplaceMultiple(QStringLiteral("Aaxa"), {"a"}, {"b"}, false, false),
              QStringLiteral("Abxa"));
    // Lists of different lengths leave the text as it is.
    EXPECT_EQ(S::StringReplaceMultiple(QStringLiteral("a"), {"a"}, {}, true, true),
              QStringLiteral("a"));
    EXPECT_EQ(S::RemoveSemicolon(QStringLiteral("a;b"), true), QStringLiteral("a b"));
    EXPECT_EQ(S::RemoveSemicolon(QStringLiteral("a;b"), false), QStringLiteral("ab"));
    // The entity is recognised in capitals too, and a "<" that opens no tag survives.
    EXPECT_EQ(S::RemoveHtml(QStringLiteral("<b>fett</b>&NBSP;x < y")),
              QStringLiteral("fett x < y"));
    EXPECT_EQ(S::FormatCsvHeader(QStringLiteral("a b")), QStringLiteral("\"a_b\""));
    // A CR LF pair becomes one blank, not two.
    EXPECT_EQ(S::FormatCsvLine(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a b c d"));
    EXPECT_EQ(S::ExtractFileNameOnly(QStringLiteral("C:\\dir\\name.tar.gz")),
              QStringLiteral("name.tar"));
}

TEST(TextRewrite, Placeholders) {
    // The values echo their key, which shows that the key arrives in capitals: "<a>" turns into
    // "[A]". An unclosed "<b" is never looked up and stays.
    const TvykParseEvent lookup = [](const QString& key) {
        return key == QStringLiteral("LOOP") ? QStringLiteral("<LOOP>") : u'[' + key + u']';
    };
    EXPECT_EQ(S::ParseString(QStringLiteral("x <a> y <b"), QStringLiteral("<"), QStringLiteral(">"),
                             lookup, true),
              QStringLiteral("x [A] y <b"));
    // A value that reproduces its placeholder stops after 1000 rounds.
    EXPECT_EQ(S::ParseString(QStringLiteral("<loop>"), QStringLiteral("<"), QStringLiteral(">"),
                             lookup, true),
              QStringLiteral("<LOOP>"));
    // Here a value equal to its own placeholder does not keep the later "<b>" from being resolved.
    EXPECT_EQ(S::ParseStringAuchNull(QStringLiteral("<loop>!<b>"), QStringLiteral("<"),
                                     QStringLiteral(">"), lookup),
              QStringLiteral("<LOOP>![B]"));
}

TEST(TextClasses, DigitsAndFilters) {
    EXPECT_TRUE(S::Empty(QStringLiteral("  ")));
    // A digit followed by a letter still passes, so this is no test for a whole number.
    EXPECT_TRUE(S::IsDigit(QStringLiteral("1a")));
    EXPECT_FALSE(S::IsDigit(QString()));
    // An empty text has no character that could fail the check, so it passes; IsNumeric, by
    // contrast, refuses a text of blanks.
    EXPECT_TRUE(S::IsOnlyNumeric(QString()));
    EXPECT_FALSE(S::IsOnlyNumeric(QStringLiteral("1 2")));
    EXPECT_TRUE(S::IsNumeric(QStringLiteral(" -12+ ")));
    EXPECT_FALSE(S::IsNumeric(QStringLiteral(" ")));
    EXPECT_EQ(S::GetOnlyNumeric(QStringLiteral("a1b2")), QStringLiteral("12"));
    EXPECT_EQ(S::JustFromString(QStringLiteral("ab"), QStringLiteral("abcab")),
              QStringLiteral("abab"));
}

TEST(CheckDigits, Modulo10) {
    // Weights 3 and 1 alternate from the right: 23 * 3 + 20 = 89, and 1 is missing to the next
    // ten.
    EXPECT_EQ(S::CheckSumModulo10(QStringLiteral("400638133393")), QStringLiteral("4006381333931"));
    // A sum of 0 gives check digit 0, not 10.
    EXPECT_EQ(S::CheckSumModulo10(QStringLiteral("0")), QStringLiteral("00"));
    EXPECT_THROW(S::CheckSumModulo10(QStringLiteral("12a")), EvykFehler);
    // Carry through 1..9: 9 9 4 3 3 5 4 4 6, check digit (10 - 6) mod 10.
    EXPECT_EQ(S::CheckSumModulo10Recursive(QStringLiteral("1234 5678\t9")),
              QStringLiteral("1234567894"));
    EXPECT_EQ(S::CheckSumModulo10Recursive(QStringLiteral("1")), QStringLiteral("11"));
}

TEST(Files, ExistListStopsAtMissingFile) {
    QTemporaryDir dir;
    // Empty lines between the names are skipped, and a folder counts as existing. An empty list
    // has nothing missing and gives true.
    EXPECT_TRUE(S::vykFilesExists(dir.path() + QStringLiteral("\r\n\r\n") + dir.path()));
    EXPECT_FALSE(S::vykFilesExists(dir.path() + QStringLiteral("\n") + dir.filePath("nope")));
    EXPECT_TRUE(S::vykFilesExists(QString()));
}

}  // namespace
