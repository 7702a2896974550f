/*
 * Exercises the conversions between streams, files, plain text and Base64 text, mostly on
 * in-memory buffers. The Base64 tests encode a known byte pattern, check the line layout and
 * decode it again. The text tests compare the raw bytes for two encodings, and all groups also
 * look at the stream position or at the result for input that is refused.
 */
#include "foundation/StreamFunctions.h"

#include "foundation/StringFunctions.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using S = TvykStreamFunctions;

// The cast wraps at 256, and since 7 and 256 share no factor, 256 steps produce every byte value
// once; the pattern starts 3, 10, 17.
QByteArray Bytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes.append(static_cast<char>(i * 7 + 3));
    }
    return bytes;
}

TEST(StreamBase64, BreaksLinesAfter76CharactersAndRoundTrips) {
    // 57 bytes give exactly 76 characters and 114 give two full lines, the cases where a stray
    // last line break would appear; 1000 bytes give 17 full lines and one of 44.
    for (int size : {0, 1, 57, 58, 114, 1000}) {
        QBuffer source;
        source.setData(Bytes(size));
        source.open(QIODevice::ReadOnly);
        source.seek(source.size());  // the whole content counts, not the rest
        const QString text = S::StreamToBase64String(&source);

        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // The last line is left out because it may be shorter.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), 76) << size;
        }
        EXPECT_FALSE(text.endsWith(u'\n'));
        // Finds a line feed without a carriage return before it, or a carriage return without a
        // line feed after it.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]"))));

        QBuffer target;
        target.open(QIODevice::ReadWrite);
        ASSERT_TRUE(S::Base64StringToStream(text, &target)) << size;
        EXPECT_EQ(target.data(), Bytes(size));
    }
}

TEST(StreamBase64, FiftyEightBytesGiveTwoLines) {
    QBuffer source;
    source.setData(Bytes(58));
    source.open(QIODevice::ReadOnly);
    const QStringList lines = S::StreamToBase64String(&source).split(QStringLiteral("\r\n"));
    // 57 bytes fill the first line; the single byte left over becomes one padded group of four.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 4);
}

TEST(StreamBase64, DecodingWritesAtThePositionAndRefusesBadText) {
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    target.write("xy");
    // "QUJD" decodes to "ABC", which lands behind the two bytes already written.
    ASSERT_TRUE(S::Base64StringToStream(QStringLiteral("QUJD"), &target));
    EXPECT_EQ(target.data(), QByteArray("xyABC"));
    EXPECT_EQ(target.pos(), 5);  // not rewound

    EXPECT_FALSE(S::Base64StringToStream(QStringLiteral("QU*D"), &target));
    EXPECT_FALSE(S::Base64StringToStream(QStringLiteral("QUJD"), nullptr));
    EXPECT_TRUE(S::StreamToBase64String(nullptr).isEmpty());
}

TEST(StreamText, EncodesWithoutBomAndRewinds) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    S::StringToStream(QStringLiteral("Größe"), &buffer, QStringConverter::Utf8);
    // The literal is split before "e" because that letter is a hex digit and would otherwise be
    // read as part of the escape \x9F.
    EXPECT_EQ(buffer.data(), QByteArray("Gr\xC3\xB6\xC3\x9F"
                                        "e"));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(S::StreamToString(&buffer, QStringConverter::Utf8), QStringLiteral("Größe"));

    QBuffer ansi;
    ansi.open(QIODevice::ReadWrite);
    // Without an encoding argument each umlaut takes one byte instead of two.
    S::StringToStream(QStringLiteral("Größe"), &ansi);
    EXPECT_EQ(ansi.data(), QByteArray("Gr\xF6\xDF"
                                      "e"));
    EXPECT_EQ(S::StreamToString(&ansi), QStringLiteral("Größe"));
}

TEST(StreamText, EmptyTextLeavesTheStreamUntouched) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("abc");
    // An empty text does not even rewind, unlike the non-empty texts above.
    S::StringToStream(QString(), &buffer);
    EXPECT_EQ(buffer.data(), QByteArray("abc"));
    EXPECT_EQ(buffer.pos(), 3);
}

TEST(StreamFiles, Base64ToFileAndBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    // "AAEC" gives 00 01 02 and "/w==" gives FF, so a line break between groups is accepted.
    ASSERT_TRUE(S::Base64StringToFile(QStringLiteral("AAEC\r\n/w=="), path));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(S::FileToStream(path, &buffer));
    // The explicit length is needed because the first byte is zero and would end the literal at
    // once.
    EXPECT_EQ(buffer.data(), QByteArray("\x00\x01\x02\xFF", 4));

    EXPECT_FALSE(S::Base64StringToFile(QStringLiteral("!!"), path));
    EXPECT_FALSE(S::FileToStream(dir.filePath(QStringLiteral("missing")), &buffer));
    EXPECT_FALSE(S::StreamToFile(&buffer, dir.filePath(QStringLiteral("no/such/dir/x"))));
}

TEST(StringBase64, OneLineUtf8RoundTrip) {
    QString encoded = QStringLiteral("stale");
    // 200 UTF-8 bytes make 268 characters, far beyond 76, yet on one line; the two bytes in the
    // last group cause the single "=".
    const QString text = QString(100, u'ä');
    ASSERT_TRUE(TvykStringFunctions::StringEncodeBas64(text, encoded));
    EXPECT_FALSE(encoded.contains(u'\n'));
    EXPECT_TRUE(encoded.endsWith(u'='));
    QString decoded;
    ASSERT_TRUE(TvykStringFunctions::StringDecodeBase64(encoded, decoded));
    EXPECT_EQ(decoded, text);
    // A failed decode clears the output, which still held the earlier text.
    EXPECT_FALSE(TvykStringFunctions::StringDecodeBase64(QStringLiteral("@@@"), decoded));
    EXPECT_TRUE(decoded.isEmpty());
}

}  // namespace
