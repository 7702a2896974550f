/*
 * Checks that keys and texts are paired into "key=text" lines joined by CR LF, and that a key
 * without a text still gets its line.
 */
#include "foundation/TypeHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(TypeHelper, KeyValueLines) {
    EXPECT_EQ(TvykTypeHelper::GetF2ListFromEnumStrings({"B", "C"}, {"B-Wiegung", "C-Wiegung"}),
              QStringLiteral("B=B-Wiegung\r\nC=C-Wiegung"));
    EXPECT_EQ(TvykTypeHelper::GetF2ListFromEnumStrings({"B", "C"}, {"B-Wiegung"}),
              QStringLiteral("B=B-Wiegung\r\nC="));
    EXPECT_EQ(TvykTypeHelper::GetF2BezListFromEnumStrings({"a", "b"}), QStringLiteral("a\r\nb"));
}

}  // namespace
