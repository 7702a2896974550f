/*
 * Converts between streams, strings, Base64 text and files. Input streams that can seek are read
 * from their start, whatever their position, and are loaded into memory whole. Failures in
 * reading, decoding or writing go to the main trace and come back as false or an empty string,
 * while a null stream is answered without a trace. Base64StringToFile chains two of the other
 * methods through a memory buffer.
 */
#include "foundation/StreamFunctions.h"

#include "foundation/Trace.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr qsizetype kBase64LineLength = 76;

void TraceFailure(const QString& title, const QString& reason) {
    TvykTrace::Main().LogError(title + QStringLiteral(": ") + reason);
}

bool Rewind(QIODevice* stream) {
    // Sequential devices such as sockets cannot seek, so they count as ready and are read from
    // where they stand.
    return stream->isSequential() || stream->seek(0);
}

bool WriteAll(QIODevice* stream, const QByteArray& bytes) {
    // A partial write counts as failure, as does the -1 that write returns on error.
    return stream->write(bytes) == bytes.size();
}

}  // namespace

QString TvykStreamFunctions::StreamToBase64String(QIODevice* AStream) {
    if (AStream == nullptr) {
        return {};
    }
    if (!Rewind(AStream)) {
        TraceFailure(QStringLiteral("StreamToBase64String"), AStream->errorString());
        return {};
    }
    const QByteArray encoded = AStream->readAll().toBase64();
    QString result;
    // Room for the line breaks is included: 100 bytes encode to 136 characters, split into lines
    // of 76 and 60, which makes 138 with the one break.
    result.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2);
    for (qsizetype pos = 0; pos < encoded.size(); pos += kBase64LineLength) {
        if (pos > 0) {
            result += QStringLiteral("\r\n");
        }
        result += QString::fromLatin1(encoded.mid(pos, kBase64LineLength));
    }
    return result;
}

bool TvykStreamFunctions::Base64StringToStream(const QString& AString, QIODevice* AStream) {
    if (AStream == nullptr) {
        return false;
    }
    QByteArray text = AString.toLatin1();
    // Strict decoding rejects characters outside the alphabet, so the line breaks
    // StreamToBase64String inserts must go first. Other white space still makes the text invalid.
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        TraceFailure(QStringLiteral("Base64StringToStream"),
                     QStringLiteral("kein gültiges Base64"));
        return false;
    }
    // Nothing is written before the whole text has decoded, so invalid input leaves the stream
    // untouched. The position stays behind the written bytes.
    if (!WriteAll(AStream, *decoded)) {
        TraceFailure(QStringLiteral("Base64StringToStream"), AStream->errorString());
        return false;
    }
    return true;
}

QString TvykStreamFunctions::StreamToString(QIODevice* AStream,
                                            std::optional<QStringConverter::Encoding> AEncoding) {
    if (AStream == nullptr) {
        return {};
    }
    if (!Rewind(AStream)) {
        TraceFailure(QStringLiteral("TvykStreamFunctions.StreamToString"), AStream->errorString());
        return {};
    }
    QStringDecoder decoder(AEncoding.value_or(kAnsiEncoding));
    QString text = decoder(AStream->readAll());
    // The decoder converts only when its result is assigned to the QString, so the error state is
    // meaningful only after that line.
    if (decoder.hasError()) {
        TraceFailure(QStringLiteral("TvykStreamFunctions.StreamToString"),
                     QStringLiteral("Text passt nicht zur Kodierung"));
        return {};
    }
    return text;
}

void TvykStreamFunctions::StringToStream(const QString& AString, QIODevice* AStream,
                                         std::optional<QStringConverter::Encoding> AEncoding) {
    // An empty string leaves the stream as it is, including its position.
    if (AString.isEmpty() || AStream == nullptr) {
        return;
    }
    QStringEncoder encoder(AEncoding.value_or(kAnsiEncoding), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder(AString);
    if (!WriteAll(AStream, bytes)) {
        TraceFailure(QStringLiteral("TvykStreamFunctions.StringToStream"), AStream->errorString());
    }
    // Unlike Base64StringToStream, this leaves a seekable stream at its start, ready for reading.
    Rewind(AStream);
}

bool TvykStreamFunctions::FileToStream(const QString& AFileName, QIODevice* AStream) {
    if (AStream == nullptr || !QFile::exists(AFileName)) {
        return false;
    }
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly) || !WriteAll(AStream, file.readAll())) {
        TraceFailure(QStringLiteral("FileToStream"), file.errorString());
        return false;
    }
    return true;
}

bool TvykStreamFunctions::StreamToFile(QIODevice* AStream, const QString& AFileName) {
    if (AStream == nullptr) {
        return false;
    }
    // QSaveFile leaves the old file in place when writing fails half-way.
    QSaveFile file(AFileName);
    // The order matters: commit comes last and replaces the target only when all earlier steps
    // succeeded.
    if (!Rewind(AStream) || !file.open(QIODevice::WriteOnly) ||
        !WriteAll(&file, AStream->readAll()) || !file.commit()) {
        TraceFailure(QStringLiteral("StreamToFile"), file.errorString());
        return false;
    }
    return true;
}

bool TvykStreamFunctions::Base64StringToFile(const QString& AString, const QString& AFileName) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Decoding leaves the buffer at its end, and StreamToFile rewinds it. If decoding fails, the
    // file is not touched.
    return Base64StringToStream(AString, &buffer) && StreamToFile(&buffer, AFileName);
}
