/*
 * Feeds byte sequences to vykIsValidUtf8 and compares the verdict with the expected one, covering
 * valid sequences of one to four bytes and several kinds of malformed ones.
 */
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

TEST(Utf8, OnlyWellFormedUtf8IsText) {
    // The upper bound is pinned from both sides: f4 8f bf bf is U+10FFFF and still valid, f4 90 80
    // 80 would be U+110000 and is not.
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "<Status>3</Status>", true},
        {"umlaut",
         "Gr\xc3\xb6\xc3\x9f"
         "e",
         true},
        {"euro sign", "\xe2\x82\xac", true},
        {"four bytes", "\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"Latin-1 byte", "3\xe4", false},
        {"stray continuation", "\x80", false},
        {"cut sequence", "\xe2\x82", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"bad second continuation", "\xe2\x82\x41", false},
        {"no such lead byte", "\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vykIsValidUtf8(c.bytes), c.valid) << c.name;
    }
}

}  // namespace
