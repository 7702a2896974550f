#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// Key text in, value text out: supplies the values of placeholders.
using TvykParseEvent = std::function<QString(const QString& AKey)>;

// Text helpers. "Trimmed" means blanks removed at both ends; positions count
// from 1 as in the callers' data formats.
class TvykStringFunctions {
public:
    TvykStringFunctions() = delete;

    // Appends ANewString to a list text; a blank new part leaves the list as it
    // is, the delimiter goes in only between two non-blank parts.
    static QString AddToString(const QString& AOrgString, const QString& ANewString,
                               const QString& ADelimiter);
    static QString AddToStringAuchLeer(const QString& AOrgString, const QString& ANewString,
                                       const QString& ADelimiter);
    static QString AddToStringVorne(const QString& AOrgString, const QString& ANewString,
                                    const QString& ADelimiter);
    static QString AddToStringKommaVorne(const QString& AOrgString);
    static QString CheckDelimiterFirstPos(const QString& AOrgString, const QString& ADelmimiter);
    static QString BuildString(const QStringList& AValues, const QString& ADelimiter,
                               bool AWithEmptyValues);
    static QString Coalesce(const QStringList& AValues, const QString& ADefault);

    // A new random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    static QString MakeGuidString();
    // The same GUID form without braces and hyphens: 32 hexadecimal digits.
    static QString MakeGuidStringNurZahlen();
    static QString ConvertGuidStringToUUID(const QString& AGuidString);

    // Pads on the left with the fill text AChar (blank when empty or U+0000) to
    // AWidth (80 when below 1); a longer text is cut to its first AWidth characters.
    static QString PadL(const QString& AString, int AWidth,
                        const QString& AChar = QStringLiteral(" "));
    static QString PadR(const QString& AString, int AWidth,
                        const QString& AChar = QStringLiteral(" "));
    static QString CenterString(const QString& AStr, int ALen);
    static QString Space(int ASize);
    static QString StrZero(qint64 AValue, int ALength);
    static QString Right(const QString& AStr, int ANum);
    static int ReversePos(const QString& ASubStr, const QString& AStr);
    static int RightAt(const QString& AFind, const QString& ASource);
    static bool SplitIt(const QString& AOriginal, const QString& ATeiler, QString& ALinks,
                        QString& ARechts, bool AClear);
    static QChar StringToChar(const QString& AString, QChar ADefault);

    // Base64 of the UTF-8 bytes on one line. False (and traced) on failure.
    static bool StringEncodeBas64(const QString& AString, QString& ABase64String);
    // Base64 text back to text read as UTF-8. False (and traced) for bad Base64.
    static bool StringDecodeBase64(const QString& ABase64String, QString& AString);

    // Token AWhich (from 1) of AStr cut at ASep; every separator ends a token.
    // Empty when AWhich is out of range.
    static QString StrTokenAt(const QString& AStr, QChar ASep, int AWhich);
    // Number of tokens before the first empty one ("a||b" gives 1). Kept for the
    // callers that stop at an empty token; list splitting uses StrTokenCountAll.
    static int StrTokenCount(const QString& AStr, QChar ASep);
    // Number of all tokens StrTokenAt can reach, empty ones included ("a||b"
    // gives 3); 0 for the empty text.
    static int StrTokenCountAll(const QString& AStr, QChar ASep);
    // As StrTokenAt/StrTokenCount with a separator text (case-insensitive).
    static QString StrTokenAtEx(const QString& AStr, const QString& ASep, int AWhich);
    static int StrTokenCountEx(const QString& AStr, const QString& ASep);
    // Clears AStringList and fills it with the trimmed tokens of AString (all of
    // them, also those after an empty token). Nothing for an empty text.
    static void StringToStringList(const QString& AString, QChar ASep, QStringList& AStringList);

    static QString StringReplaceBetween(const QString& ASource, const QString& ABeginStr,
                                        const QString& AEndStr, const QString& ANewPatterns);
    static QString StringReplaceMultiple(const QString& ASource, const QStringList& AOldPatterns,
                                         const QStringList& ANewPatterns, bool AReplaceAll,
                                         bool AIgnoreCase);
    static QString RemoveSemicolon(const QString& AText, bool ASpace);
    static QString RemoveHtml(const QString& AText);
    // Replaces each ABegin key AEnd by AEvent(key); at most 1000 replacements.
    static QString ParseString(const QString& AStr, const QString& ABegin, const QString& AEnd,
                               const TvykParseEvent& AEvent, bool AMakeKeyUppderCase);
    static QString ParseStringAuchNull(const QString& AStr, const QString& ABegin,
                                       const QString& AEnd, const TvykParseEvent& AEvent);

    static QString DoubleQuotedString(const QString& AStr);
    static QString FormatCsvHeader(const QString& AStr);
    static QString FormatCsvLine(const QString& AStr);

    static bool Empty(const QString& AText);
    static bool IsDigit(const QString& AStr);
    static bool IsOnlyNumeric(const QString& AText);
    static bool IsNumeric(const QString& AStr);
    static QString GetOnlyNumeric(const QString& AText);
    static QString JustFromString(const QString& AOkString, const QString& AString);
    static QString JustFromStringDelimiter(const QString& AOkString, const QString& AString,
                                           QChar ADelimiter);
    static QString ExtractFileNameOnly(const QString& AFileName);

    // Appends the EAN-style modulo-10 check digit (weights 3 and 1 from the
    // right). Throws EvykFehler when AData holds a non-digit.
    static QString CheckSumModulo10(const QString& AData);
    // Appends the recursive modulo-10 check digit; blanks and tabs are removed
    // first. Throws EvykFehler when a non-digit remains.
    static QString CheckSumModulo10Recursive(const QString& AData);

    // False at the first non-empty line whose file does not exist.
    static bool vykFilesExists(const QString& AFiles);
};
