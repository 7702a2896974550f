/*
 * Builds the bytes of array Variants by hand with the writer and lets the reader decode them, to
 * see that array dimensions which don't fit the elements are refused. The writer checks nothing
 * against the dimensions here, so contradictory input can be produced.
 */
#include "platform/opcua/UaBinary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An Int32 array Variant with the given elements and array dimensions.
QByteArray Int32Matrix(int elements, const std::vector<std::int32_t>& dimensions) {
    TvykUaBinaryWriter writer;
    // In the encoding byte, 0x80 marks an array, 0x40 says that dimensions follow the elements,
    // and the low six bits hold the type.
    writer.WriteUInt8(0x80 | 0x40 | static_cast<std::uint8_t>(TvykUaBuiltinType::Int32));
    writer.WriteInt32(elements);
    for (int i = 0; i < elements; ++i) {
        writer.WriteInt32(i);
    }
    writer.WriteInt32(static_cast<std::int32_t>(dimensions.size()));
    for (std::int32_t length : dimensions) {
        writer.WriteInt32(length);
    }
    return writer.TakeData();
}

// A server's array dimensions must match the elements it sent; huge or negative
// dimensions are refused without overflowing the product.
TEST(UaBinaryReader, ChecksArrayDimensionsAgainstTheElements) {
    struct Case {
        const char* name;
        int elements;
        std::vector<std::int32_t> dimensions;
        bool ok;
    };
    // One zero length makes the product 0, so no elements is correct even beside huge lengths.
    // Four times 65536 gives 2^64, which wraps to 0 in 64 bits and would seem to match the 0
    // elements sent.
    const std::vector<Case> cases = {
        {"matching", 6, {2, 3}, true},
        {"too few elements", 5, {2, 3}, false},
        {"a zero dimension", 0, {0, 2147483647, 2147483647}, true},
        {"product beyond any count", 0, {65536, 65536, 65536, 65536, 2147483647}, false},
        {"negative", 0, {-1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Int32Matrix(c.elements, c.dimensions);
        TvykUaBinaryReader reader(bytes);
        const TvykUaVariant variant = reader.ReadVariant();
        EXPECT_EQ(reader.Ok(), c.ok) << reader.Error().toStdString();
        if (c.ok) {
            EXPECT_EQ(variant.ArrayDimensions.size(), static_cast<qsizetype>(c.dimensions.size()));
            EXPECT_EQ(variant.Value.toList().size(), c.elements);
        }
    }
}

}  // namespace
