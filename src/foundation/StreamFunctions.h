#pragma once

#include <QIODevice>
#include <QString>
#include <QStringConverter>

#include <optional>

// Streams to and from text and Base64. A stream is any open, seekable QIODevice
// (QBuffer, QFile); nullptr stands for "no stream". Failures are traced on the
// channel "Main" and answered with false or an empty text.
class TvykStreamFunctions {
public:
    TvykStreamFunctions() = delete;

    // The single-byte code page that stands for "ANSI" where no encoding is given.
    static constexpr QStringConverter::Encoding kAnsiEncoding = QStringConverter::Latin1;

    // Whole content from the start, Base64 in lines of 76 characters joined by CR LF.
    static QString StreamToBase64String(QIODevice* AStream);
    // Decodes Base64 (line breaks skipped) and writes the bytes at the stream's
    // current position; the stream is not rewound.
    static bool Base64StringToStream(const QString& AString, QIODevice* AStream);
    // Whole content from the start, decoded with AEncoding (ANSI when absent).
    static QString StreamToString(QIODevice* AStream,
                                  std::optional<QStringConverter::Encoding> AEncoding = {});
    // Writes the text without byte-order mark at the current position and rewinds
    // the stream. Nothing for an empty text or no stream.
    static void StringToStream(const QString& AString, QIODevice* AStream,
                               std::optional<QStringConverter::Encoding> AEncoding = {});

    // Appends the whole file at the stream's position; false for a missing file.
    static bool FileToStream(const QString& AFileName, QIODevice* AStream);
    // Creates or replaces the file with the stream's whole content.
    static bool StreamToFile(QIODevice* AStream, const QString& AFileName);
    static bool Base64StringToFile(const QString& AString, const QString& AFileName);
};
