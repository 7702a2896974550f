#pragma once

#include "platform/memtable/MemTable.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

class TvykLocalOffsets;

// The text forms of field values shared by the XML and the JSON dataset codecs.
// Everything is locale-independent: "." numbers, "yyyy-mm-dd" dates, XML Schema
// date-times with the local offset, "hh:mm:ss.zzz" times, "True"/"False", Base64.
class TvykDatasetValueText {
public:
    TvykDatasetValueText() = delete;

    // Text of a value for a field of that definition; a null value is written as
    // the type's empty value (0, "False", the zero date 1899-12-30, empty text).
    static QString ToText(const TvykFieldDef& def, const QVariant& value);

    // Value of a field read from text. An empty text gives null (the empty text for
    // text fields). False with a German message for a text that does not fit.
    static bool FromText(const TvykFieldDef& def, const QString& text, QVariant& value,
                         QString& error);
    // "yyyy-mm-ddThh:nn:ss.zzz" and the local offset ("+01:00") or "Z".
    static QString DateTimeToXml(const QDateTime& value);
    // XML Schema date-time with "Z", an offset or no zone (taken as local time),
    // converted to local time. Nothing for a text that is no date-time.
    static std::optional<QDateTime> XmlToDateTime(const QString& text);
    // "hh:nn:ss[.zzz]" or a date-time's local clock time.
    static std::optional<QTime> XmlToTime(const QString& text);
    // "True"/"False" in any case, or a "." number (0 false, other true).
    static std::optional<bool> TextToBoolean(const QString& text);

    static QString FieldText(const QString& text);  // a value shortened for messages
    static QString InvalidValueMessage(const TvykFieldDef& def, const QString& text);
};

// Reads the values of one dataset from UTF-8 text with the results of
// TvykDatasetValueText::FromText. Numbers, Booleans and date-times with a zone are
// read without making a QString, and the local time zone is looked up once.
class TvykDatasetValueReader {
public:
    TvykDatasetValueReader();
    bool FromUtf8(const TvykFieldDef& def, const char* text, QVariant& value, QString& error);
    // The same with the field's value kind given (vykFieldValueKind(def.DataType)).
    bool FromUtf8(const TvykFieldDef& def, TvykValueKind kind, const char* text, QVariant& value,
                  QString& error);

private:
    bool FromAscii(TvykValueKind kind, std::string_view text, QVariant& value) const;

    TvykLocalOffsets& m_offsets;
};

// Writes the values of a dataset as UTF-8 text with the results of
// TvykDatasetValueText::ToText, formatting numbers and date-times in place.
class TvykDatasetValueWriter {
public:
    TvykDatasetValueWriter();
    // The text is followed by a NUL and stays valid until the next call.
    std::string_view ToUtf8(const TvykFieldDef& def, const QVariant& value);

private:
    TvykLocalOffsets& m_offsets;
    char m_buffer[64];
    QByteArray m_bytes;
};
