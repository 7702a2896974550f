/*
 * Builds, cuts, searches and checks texts without keeping state between calls; results come back
 * as new strings or through reference parameters. List texts grow through AddToStringAuchLeer,
 * which AddToString and BuildString share, and both padding functions run through Pad. The token
 * functions with a separator text first swap it for a single unused character and then use the
 * single-character versions. The two placeholder parsers differ in whether an inserted value is
 * searched again. Base64 decoding reports bad input by trace and return value, while the check
 * digit functions throw.
 */
#include "foundation/StringFunctions.h"

#include "foundation/Exceptions.h"
#include "foundation/Trace.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Bounds both placeholder loops. ParseString searches inserted values again, so a callback that
// answers key A with a text holding placeholder A would otherwise never end; at the limit the text
// is returned with the remaining placeholders in it.
constexpr int kMaxPlaceholderReplacements = 1000;

// Never returns an empty text. Pad appends the fill until the width is reached and would loop
// forever on an empty one.
QString FillText(const QString& fill) {
    return fill.isEmpty() || fill == QString(QChar(u'\0')) ? QStringLiteral(" ") : fill;
}

int WidthOrDefault(int width) {
    return width < 1 ? 80 : width;
}

// A single character that does not occur in text, to stand for a separator text.
std::optional<QChar> UnusedSeparatorChar(const QString& text) {
    // Tried in this order, and the first one missing from the text wins. The choice depends on the
    // text, so a separator has to be replaced and split with the same returned character.
    static constexpr std::array<char16_t, 4> candidates{u'\x7F', u'~', u'\xBF', u'\x1101'};
    for (char16_t c : candidates) {
        if (!text.contains(QChar(c))) {
            return QChar(c);
        }
    }
    // All four candidates occur in the text; the callers then answer with an empty text or 0.
    return std::nullopt;
}

int DigitValue(QChar c) {
    // Only the ASCII digits pass. QChar::isDigit would also accept digits of other scripts, for
    // which the subtraction below gives no value from 0 to 9.
    if (c < u'0' || c > u'9') {
        throw EvykFehler(QStringLiteral("'%1' ist keine Ziffer").arg(c));
    }
    return c.unicode() - u'0';
}

}  // namespace

QString TvykStringFunctions::AddToString(const QString& AOrgString, const QString& ANewString,
                                         const QString& ADelimiter) {
    if (ANewString.trimmed().isEmpty()) {
        return AOrgString;
    }
    return AddToStringAuchLeer(AOrgString, ANewString, ADelimiter);
}

QString TvykStringFunctions::AddToStringAuchLeer(const QString& AOrgString,
                                                 const QString& ANewString,
                                                 const QString& ADelimiter) {
    // Only the old text decides on the delimiter, the new part may be empty: "a" plus "" with ";"
    // gives "a;", while "" plus "a" gives "a".
    const bool withDelimiter = !AOrgString.trimmed().isEmpty() && !ADelimiter.isEmpty();
    return AOrgString + (withDelimiter ? ADelimiter : QString()) + ANewString;
}

QString TvykStringFunctions::AddToStringVorne(const QString& AOrgString, const QString& ANewString,
                                              const QString& ADelimiter) {
    if (ANewString.trimmed().isEmpty()) {
        return AOrgString;
    }
    // The new part is known to be non-blank here, so the delimiter depends on the old text alone:
    // "b" put before "a" with ";" gives "b;a", before an empty text just "b".
    const bool withDelimiter = !AOrgString.trimmed().isEmpty() && !ADelimiter.isEmpty();
    return ANewString + (withDelimiter ? ADelimiter : QString()) + AOrgString;
}

QString TvykStringFunctions::AddToStringKommaVorne(const QString& AOrgString) {
    const QString trimmed = AOrgString.trimmed();
    // Blanks before an existing comma are ignored for the test only; the text is returned with
    // them.
    if (trimmed.isEmpty() || trimmed.startsWith(u',')) {
        return AOrgString;
    }
    return QStringLiteral(", ") + AOrgString;
}

QString TvykStringFunctions::CheckDelimiterFirstPos(const QString& AOrgString,
                                                    const QString& ADelmimiter) {
    // An empty text stays empty and does not turn into a lone delimiter. Leading blanks are
    // skipped for the comparison but kept in the result.
    if (AOrgString.isEmpty() || ADelmimiter.isEmpty() ||
        AOrgString.trimmed().startsWith(ADelmimiter)) {
        return AOrgString;
    }
    return ADelmimiter + AOrgString;
}

QString TvykStringFunctions::BuildString(const QStringList& AValues, const QString& ADelimiter,
                                         bool AWithEmptyValues) {
    QString result;
    for (const QString& value : AValues) {
        if (AWithEmptyValues || !value.isEmpty()) {
            // The delimiter depends on what has been gathered so far. With empty values included,
            // "a", "", "b" and ";" grow as "a", "a;", "a;;b"; an empty value at the start adds
            // nothing, because the result is still blank when the next one follows.
            result = AddToStringAuchLeer(result, value, ADelimiter);
        }
    }
    return result;
}

QString TvykStringFunctions::Coalesce(const QStringList& AValues, const QString& ADefault) {
    for (const QString& value : AValues) {
        // Only a truly empty value is passed over; a value of blanks counts as found and is
        // returned.
        if (!value.isEmpty()) {
            return value;
        }
    }
    return ADefault;
}

QString TvykStringFunctions::MakeGuidString() {
    // QUuid::createUuid draws from the system's secure random source (version 4).
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString TvykStringFunctions::MakeGuidStringNurZahlen() {
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Strips brackets, hyphens and underscores wherever they stand and lowers the case. The rest is
// not checked, so a text that is no GUID comes back merely stripped.
QString TvykStringFunctions::ConvertGuidStringToUUID(const QString& AGuidString) {
    QString result = AGuidString;
    for (QChar c : {u'{', u'[', u']', u'}', u'-', u'_'}) {
        result.remove(c);
    }
    return result.toLower();
}

namespace {

// Cuts the text to the width, or fills it with the fill text at the front or the end.
QString Pad(const QString& text, int width, const QString& fill, bool atFront) {
    // A text that is too long loses its end, whichever side is being filled: width 3 makes "abc"
    // of "abcd" for PadL as well as for PadR.
    if (text.size() >= width) {
        return text.left(width);
    }
    QString result = text;
    // The fill goes in one copy per round, so "7" with width 3 and "0" becomes "07" and then "007"
    // at the front, or "70" and "700" at the end.
    while (result.size() < width) {
        atFront ? result.prepend(fill) : result.append(fill);
    }
    return result;
}

}  // namespace

QString TvykStringFunctions::PadL(const QString& AString, int AWidth, const QString& AChar) {
    return Pad(AString, WidthOrDefault(AWidth), FillText(AChar), true);
}

QString TvykStringFunctions::PadR(const QString& AString, int AWidth, const QString& AChar) {
    return Pad(AString, WidthOrDefault(AWidth), FillText(AChar), false);
}

QString TvykStringFunctions::CenterString(const QString& AStr, int ALen) {
    if (AStr.size() > ALen) {
        return AStr.left(ALen);
    }
    // An odd number of missing blanks puts the extra one on the left: "ab" in 5 has 3 missing, 3 /
    // 2 = 1 goes to the right and 2 go to the left.
    const auto missing = ALen - AStr.size();
    const auto right = missing / 2;
    return Space(static_cast<int>(missing - right)) + AStr + Space(static_cast<int>(right));
}

QString TvykStringFunctions::Space(int ASize) {
    // A negative size counts as 0 and gives an empty text.
    return QString(qMax(0, ASize), u' ');
}

QString TvykStringFunctions::StrZero(qint64 AValue, int ALength) {
    // The length is a minimum: 7 with length 3 gives "007", while 12345 with length 3 keeps all
    // its digits.
    return QString::number(AValue).rightJustified(ALength, u'0');
}

QString TvykStringFunctions::Right(const QString& AStr, int ANum) {
    // Differs from QString::right for short texts: asking for 3 characters of "ab" gives an empty
    // text, not "ab".
    return AStr.size() < ANum ? QString() : AStr.right(ANum);
}

int TvykStringFunctions::ReversePos(const QString& ASubStr, const QString& AStr) {
    // lastIndexOf counts from 0 and answers -1 for no hit, so adding 1 gives a position from 1 and
    // makes 0 mean "not found": "bc" in "abcabc" is found at index 4 and reported as 5. The empty
    // search text needs its own case, since lastIndexOf would report a hit for it.
    return ASubStr.isEmpty() ? 0 : static_cast<int>(AStr.lastIndexOf(ASubStr) + 1);
}

int TvykStringFunctions::RightAt(const QString& AFind, const QString& ASource) {
    // lastIndexOf also finds overlapping hits, as a search after each hit would.
    return ReversePos(AFind, ASource);
}

bool TvykStringFunctions::SplitIt(const QString& AOriginal, const QString& ATeiler, QString& ALinks,
                                  QString& ARechts, bool AClear) {
    // With AClear a failed split leaves the whole text on the left and nothing on the right.
    // Without it both outputs keep their former values when false is returned.
    if (AClear) {
        ALinks = AOriginal;
        ARechts.clear();
    }
    const auto pos = ATeiler.isEmpty() ? -1 : AOriginal.indexOf(ATeiler);
    if (pos < 0) {
        return false;
    }
    // The cut is at the first separator, which ends up in neither part: "a=b=c" with "=" gives "a"
    // and "b=c".
    ALinks = AOriginal.left(pos);
    ARechts = AOriginal.mid(pos + ATeiler.size());
    return true;
}

QChar TvykStringFunctions::StringToChar(const QString& AString, QChar ADefault) {
    return AString.isEmpty() ? ADefault : AString.front();
}

bool TvykStringFunctions::StringEncodeBas64(const QString& AString, QString& ABase64String) {
    ABase64String.clear();
    try {
        ABase64String = QString::fromLatin1(AString.toUtf8().toBase64());
        return true;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TvykStringFunctions.StringEncodeBas64"),
                                       error);
        return false;
    }
}

bool TvykStringFunctions::StringDecodeBase64(const QString& ABase64String, QString& AString) {
    // Emptied first, so that a caller who gets false finds no old value in AString.
    AString.clear();
    // Without the abort option Qt skips characters outside the Base64 alphabet and decodes the
    // rest, and damaged input would pass as success.
    const auto decoded = QByteArray::fromBase64Encoding(ABase64String.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder has to run before hasError is asked, because malformed UTF-8 is noticed only
    // while converting. The text reaches AString only after both checks.
    const QString text = decoded ? QString(utf8(*decoded)) : QString();
    if (!decoded || utf8.hasError()) {
        TvykTrace::Main().LogError(
            QStringLiteral("TvykStringFunctions.StringDecodeBase64: kein gültiges Base64/UTF-8"));
        return false;
    }
    AString = text;
    return true;
}

QString TvykStringFunctions::StrTokenAt(const QString& AStr, QChar ASep, int AWhich) {
    if (AWhich < 1) {
        return {};
    }
    // Empty parts keep their number, so "a||b" has "b" as token 3. The list index is one lower
    // than AWhich, and value() answers an index past the end with an empty text.
    return AStr.split(ASep, Qt::KeepEmptyParts).value(AWhich - 1);
}

int TvykStringFunctions::StrTokenCount(const QString& AStr, QChar ASep) {
    int count = 0;
    for (const QString& token : AStr.split(ASep, Qt::KeepEmptyParts)) {
        // The empty text splits into one empty token and so counts 0. A separator at the end adds
        // nothing: "a|b|" gives 2.
        if (token.isEmpty()) {
            break;
        }
        ++count;
    }
    return count;
}

int TvykStringFunctions::StrTokenCountAll(const QString& AStr, QChar ASep) {
    // Each separator adds one token to the first. The empty text is a case of its own, as the sum
    // would give 1 for it.
    return AStr.isEmpty() ? 0 : static_cast<int>(AStr.count(ASep) + 1);
}

QString TvykStringFunctions::StrTokenAtEx(const QString& AStr, const QString& ASep, int AWhich) {
    const auto sep = UnusedSeparatorChar(AStr);
    if (!sep || ASep.isEmpty()) {
        return {};
    }
    // The separator text becomes one character that the text does not contain, so the split cannot
    // hit anything else. "a<BR>b" with "<br>" becomes "a", U+007F, "b", and token 2 is "b". The
    // replacement works on a copy, and the tokens keep their case.
    return StrTokenAt(QString(AStr).replace(ASep, *sep, Qt::CaseInsensitive), *sep, AWhich);
}

int TvykStringFunctions::StrTokenCountEx(const QString& AStr, const QString& ASep) {
    const auto sep = UnusedSeparatorChar(AStr);
    if (!sep || ASep.isEmpty()) {
        return 0;
    }
    // Counts by the rule of StrTokenCount and therefore stops at the first empty token, also when
    // two separator texts follow each other directly.
    return StrTokenCount(QString(AStr).replace(ASep, *sep, Qt::CaseInsensitive), *sep);
}

void TvykStringFunctions::StringToStringList(const QString& AString, QChar ASep,
                                             QStringList& AStringList) {
    // The list keeps its old entries in this case; it is cleared only when there is something to
    // fill in.
    if (AString.isEmpty()) {
        return;
    }
    AStringList.clear();
    for (const QString& token : AString.split(ASep, Qt::KeepEmptyParts)) {
        AStringList.append(token.trimmed());
    }
}

QString TvykStringFunctions::StringReplaceBetween(const QString& ASource, const QString& ABeginStr,
                                                  const QString& AEndStr,
                                                  const QString& ANewPatterns) {
    const auto begin = ABeginStr.isEmpty() ? -1 : ASource.indexOf(ABeginStr);
    const auto end = AEndStr.isEmpty() ? -1 : ASource.indexOf(AEndStr);
    // Both searches start at the beginning of the text, so an end marker that first occurs before
    // the begin marker counts as no match. The result is then empty, not the source text, and a
    // caller has to tell this apart.
    if (begin < 0 || end <= begin) {
        return {};
    }
    // The markers are replaced along with the text between them: "a[x]b" with "[", "]" and "Y" has
    // begin 1 and end 3 and gives "aYb".
    return ASource.left(begin) + ANewPatterns + ASource.mid(end + AEndStr.size());
}

QString TvykStringFunctions::StringReplaceMultiple(const QString& ASource,
                                                   const QStringList& AOldPatterns,
                                                   const QStringList& ANewPatterns,
                                                   bool AReplaceAll, bool AIgnoreCase) {
    // The lists are read in pairs by index, so with different lengths nothing is replaced at all.
    if (ASource.isEmpty() || AOldPatterns.size() != ANewPatterns.size()) {
        return ASource;
    }
    const auto cs = AIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = ASource;
    // The pairs work one after the other on the running result, so a later pattern also hits text
    // inserted earlier: "a" with a to b and then b to c ends as "c". The order of the lists
    // matters.
    for (qsizetype i = 0; i < AOldPatterns.size(); ++i) {
        const QString& oldPattern = AOldPatterns[i];
        // An empty pattern would match at every position and scatter the new text through the
        // result.
        if (oldPattern.isEmpty()) {
            continue;
        }
        if (AReplaceAll) {
            result.replace(oldPattern, ANewPatterns[i], cs);
        } else if (const auto pos = result.indexOf(oldPattern, 0, cs); pos >= 0) {
            result.replace(pos, oldPattern.size(), ANewPatterns[i]);
        }
    }
    return result;
}

QString TvykStringFunctions::RemoveSemicolon(const QString& AText, bool ASpace) {
    return QString(AText).replace(u';', ASpace ? QStringLiteral(" ") : QString());
}

QString TvykStringFunctions::RemoveHtml(const QString& AText) {
    QString result;
    qsizetype pos = 0;
    // Each round copies the text before the next tag and jumps behind its ">". In "a<b>c" the tag
    // runs from 1 to 3, so "a" is copied and the search goes on at 4. Nothing is put in place of a
    // tag: "a<br>b" gives "ab".
    while (pos < AText.size()) {
        const auto open = AText.indexOf(u'<', pos);
        const auto close = open < 0 ? -1 : AText.indexOf(u'>', open);
        if (close < 0) {
            result += AText.mid(pos);  // an unclosed "<" is kept as text
            break;
        }
        result += AText.mid(pos, open - pos);
        pos = close + 1;
    }
    return result.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
}

QString TvykStringFunctions::ParseString(const QString& AStr, const QString& ABegin,
                                         const QString& AEnd, const TvykParseEvent& AEvent,
                                         bool AMakeKeyUppderCase) {
    // Calling an empty std::function throws, and an empty marker would be found at every position;
    // the text is returned unchanged instead.
    if (ABegin.isEmpty() || AEnd.isEmpty() || !AEvent) {
        return AStr;
    }
    QString result = AStr;
    qsizetype from = 0;
    for (int done = 0; done < kMaxPlaceholderReplacements; ++done) {
        const auto begin = result.indexOf(ABegin, from);
        // The end marker is searched behind the begin marker, so both may be the same text: in
        // "%A%" begin is 0, end is 2 and the key is the 1 character between them.
        const auto end = begin < 0 ? -1 : result.indexOf(AEnd, begin + ABegin.size());
        if (end < 0) {
            break;
        }
        QString key = result.mid(begin + ABegin.size(), end - begin - ABegin.size());
        if (AMakeKeyUppderCase) {
            key = key.toUpper();
        }
        result.replace(begin, end + AEnd.size() - begin, AEvent(key));
        from = begin;  // the inserted value is searched again
    }
    return result;
}

QString TvykStringFunctions::ParseStringAuchNull(const QString& AStr, const QString& ABegin,
                                                 const QString& AEnd,
                                                 const TvykParseEvent& AEvent) {
    if (ABegin.isEmpty() || AEnd.isEmpty() || !AEvent) {
        return AStr;
    }
    QString result = AStr;
    qsizetype from = 0;
    for (int done = 0; done < kMaxPlaceholderReplacements; ++done) {
        const auto begin = result.indexOf(ABegin, from);
        const auto end = begin < 0 ? -1 : result.indexOf(AEnd, begin + ABegin.size());
        if (end < 0) {
            break;
        }
        const QString value =
            AEvent(result.mid(begin + ABegin.size(), end - begin - ABegin.size()).toUpper());
        result.replace(begin, end + AEnd.size() - begin, value);
        // Goes on behind the inserted value, unlike ParseString, so markers inside a value stay as
        // text. Where key A yields "[B]", "[A]" ends as "[B]" without a call for B.
        from = begin + value.size();
    }
    return result;
}

QString TvykStringFunctions::DoubleQuotedString(const QString& AStr) {
    return u'"' + AStr + u'"';
}

QString TvykStringFunctions::FormatCsvHeader(const QString& AStr) {
    return DoubleQuotedString(QString(AStr).replace(u' ', u'_'));
}

QString TvykStringFunctions::FormatCsvLine(const QString& AStr) {
    // The pair CR LF has to go first so that it gives one blank; replaced singly, its two
    // characters would give two.
    return QString(AStr)
        .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ');
}

bool TvykStringFunctions::Empty(const QString& AText) {
    return AText.trimmed().isEmpty();
}

bool TvykStringFunctions::IsDigit(const QString& AStr) {
    // Looks at the first character only, so "1x" gives true.
    return !AStr.isEmpty() && AStr.front() >= u'0' && AStr.front() <= u'9';
}

bool TvykStringFunctions::IsOnlyNumeric(const QString& AText) {
    // all_of holds for an empty range, so the empty text gives true here but false in IsNumeric.
    return std::all_of(AText.begin(), AText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool TvykStringFunctions::IsNumeric(const QString& AStr) {
    const QString text = AStr.trimmed();
    // Checks the kind of characters and not their order: signs are accepted anywhere, so "1-2"
    // passes and a true result does not promise a convertible number.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
    });
}

QString TvykStringFunctions::GetOnlyNumeric(const QString& AText) {
    return JustFromString(QStringLiteral("0123456789"), AText);
}

QString TvykStringFunctions::JustFromString(const QString& AOkString, const QString& AString) {
    QString result;
    for (QChar c : AString) {
        if (AOkString.contains(c)) {
            result += c;
        }
    }
    return result;
}

QString TvykStringFunctions::JustFromStringDelimiter(const QString& AOkString,
                                                     const QString& AString, QChar ADelimiter) {
    const QStringList allowed = AOkString.split(ADelimiter, Qt::KeepEmptyParts);
    QString result;
    for (const QString& token : AString.split(ADelimiter, Qt::KeepEmptyParts)) {
        // Tokens are compared whole and with case, and they keep the order of AString: "c;b;a"
        // against "a;c" gives "c;a". AddToString leaves out blank tokens, so no doubled delimiters
        // arise.
        if (allowed.contains(token)) {
            result = AddToString(result, token, QString(ADelimiter));
        }
    }
    return result;
}

QString TvykStringFunctions::ExtractFileNameOnly(const QString& AFileName) {
    // Names may come from Windows configurations with backslashes.
    return QFileInfo(QString(AFileName).replace(u'\\', u'/')).completeBaseName();
}

QString TvykStringFunctions::CheckSumModulo10(const QString& AData) {
    int sum = 0;
    int weight = 3;
    // Runs from the right so that the last digit has weight 3 whatever the length. For "12" the
    // sum is 2 * 3 + 1 * 1 = 7 and the check digit 3, giving "123".
    for (auto it = AData.crbegin(); it != AData.crend(); ++it) {
        sum += DigitValue(*it) * weight;
        weight = weight == 3 ? 1 : 3;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of 10, so that a
    // single digit is appended.
    return AData + QString::number((10 - sum % 10) % 10);
}

QString TvykStringFunctions::CheckSumModulo10Recursive(const QString& AData) {
    static constexpr std::array<int, 10> table{0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    QString data = AData;
    // The blanks are also missing from the returned text, not just from the calculation.
    data.remove(u' ').remove(u'\t');
    int carry = 0;
    for (QChar c : data) {
        // Each digit is added to the carry and the last place of the sum selects the next carry,
        // so the order of the digits counts. For "12": 0 + 1 selects 9, then 9 + 2 = 11 selects
        // entry 1, again 9, and the check digit is 10 - 9 = 1, giving "121".
        carry = table[static_cast<std::size_t>((carry + DigitValue(c)) % 10)];
    }
    return data + QString::number((10 - carry) % 10);
}

bool TvykStringFunctions::vykFilesExists(const QString& AFiles) {
    for (const QString& line : AFiles.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        // Empty lines are passed over, so a text without any name gives true. A directory of that
        // name counts as existing too.
        if (!line.isEmpty() && !QFileInfo::exists(line)) {
            return false;
        }
    }
    return true;
}
