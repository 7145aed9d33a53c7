// The numbers read at the view's caret: widths and byte orders, and tar's size field in both of
// its forms.
#include <gtest/gtest.h>

#include <string>

#include "CaretValues.h"

namespace {

std::optional<ULONGLONG> Field(const std::string& bytes) {
    return TarSizeField(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

TEST(CaretValues, ATarSizeFieldIsReadInItsOctalAndBase256Forms) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::optional<ULONGLONG> value;
    };
    const Case cases[] = {
        {"00000001000\0"s, 512},             // as tar writes it: 11 digits and a NUL
        {"      1000 \0"s, 512},             // leading blanks, ended by a blank
        {"7 "s, 7},                          // one digit
        {"777777777777 "s, 0xFFFFFFFFF},     // twelve digits, then the end
        {"7777777777777 "s, std::nullopt},   // thirteen digits: no field
        {"00000001000"s, std::nullopt},      // no end before the data ends
        {"0000000100x\0"s, std::nullopt},    // not an octal digit
        {"00000001800\0"s, std::nullopt},
        {"           \0"s, std::nullopt},    // blanks only
        {"\0"s, std::nullopt},
        {"\x80\0\0\0\0\0\0\0\0\0\x02\x00 "s, 512},  // base 256: the 11 bytes after 0x80
        {"\x80\0\0\x80\0\0\0\0\0\0\0\0"s, std::nullopt},  // beyond 0x7FFFFFFFFFFFFFFF
        {"\x80\0\0"s, std::nullopt},         // base 256 cut short
    };
    for (const Case& c : cases) EXPECT_EQ(Field(c.bytes), c.value) << c.bytes;
}

TEST(CaretValues, EachWidthAndByteOrderReadsOnlyTheBytesThereAre) {
    const BYTE bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const std::vector<CaretValue> all = CaretValues(bytes, sizeof bytes);
    ASSERT_EQ(all.size(), 7u);
    const ULONGLONG expected[] = {0x0201, 0x0102, 0x04030201, 0x01020304, 0x0807060504030201, 0x0102030405060708};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(all[i].value, expected[i]) << all[i].name;
    EXPECT_EQ(all[6].name, "octal text number");
    EXPECT_FALSE(all[6].value.has_value());
    // Three bytes: the 16-bit readings only.
    const std::vector<CaretValue> few = CaretValues(bytes, 3);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(few[i].value.has_value(), i < 2) << few[i].name;
}

}  // namespace
