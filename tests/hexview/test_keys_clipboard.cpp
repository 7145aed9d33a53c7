// Keyboard and clipboard arithmetic of the hex view: the caret moves of the keys, MoveCaret's
// clamping, digit entry, the copy text and the number of bytes a paste may write.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "HexClipboardText.h"
#include "HexKeys.h"

namespace {

using namespace hexview;

constexpr UINT kBytesPerRow = 16;
constexpr UINT kVisibleRows = 20;

// One key press: the move the key asks for, then where MoveCaret takes the caret.
HexPosition Press(UINT key, HexPosition caret, UINT length) {
    CaretMove move{};
    if (!CaretMoveForKey(key, caret.bHighNibble, kBytesPerRow, kVisibleRows, move)) return caret;
    return MoveCaretTarget(caret.nPos, move.nDelta, move.bHighNibble, length);
}

TEST(CaretKeysTest, ArrowsWalkDigitByDigit) {
    const struct {
        UINT key;
        UINT pos;
        bool high;
    } walk[] = {
        {kKeyRight, 5, false}, {kKeyRight, 6, true}, {kKeyLeft, 5, false}, {kKeyLeft, 5, true},
        {kKeyLeft, 4, false},  {kKeyDown, 20, false}, {kKeyUp, 4, false},
    };
    HexPosition caret{5, true};
    for (const auto& step : walk) {
        caret = Press(step.key, caret, 100);
        EXPECT_EQ(caret.nPos, step.pos);
        EXPECT_EQ(caret.bHighNibble, step.high);
    }
}

struct KeyCase {
    UINT key;
    UINT pos;
    bool high;
    UINT length;
    UINT expectedPos;
    bool expectedHigh;
};

TEST(CaretKeysTest, MovesAreClampedToTheData) {
    const KeyCase cases[] = {
        {kKeyLeft, 0, true, 100, 0, true},      // nothing before byte 0
        {kKeyRight, 99, false, 100, 99, false}, // nothing after the last byte
        {kKeyDown, 90, true, 100, 99, false},   // the next row ends earlier
        {kKeyUp, 5, false, 100, 0, true},       // first row
        {kKeyPageDown, 0, true, 1000, 304, true},  // 19 rows of 16
        {kKeyPageDown, 900, true, 1000, 999, false},
        {kKeyPageUp, 400, false, 1000, 96, false},
        {kKeyPageUp, 100, false, 1000, 0, true},
        {kKeyEnd, 0, true, 1000, 999, false},
        {kKeyHome, 999, false, 1000, 0, true},
        {kKeyEnd, 0, true, 200000000, 134217727, false},  // End moves by a fixed amount
        {kKeyEnd, 134217727, false, 200000000, 199999999, false},
        {kKeyHome, 199999999, false, 200000000, 65782271, true},
        // Near the top of the 32-bit range End reaches the last byte instead of wrapping round.
        {kKeyEnd, 0xFFFFFF00, true, 0xFFFFFFFF, 0xFFFFFFFE, false},
        {kKeyDown, 0xFFFFFFF8, true, 0xFFFFFFFF, 0xFFFFFFFE, false},
        {kKeyRight, 0, true, 0, 0, true},  // an empty control keeps its caret at 0
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " at " << c.pos << " of "
                                        << c.length);
        const HexPosition caret = Press(c.key, {c.pos, c.high}, c.length);
        EXPECT_EQ(caret.nPos, c.expectedPos);
        EXPECT_EQ(caret.bHighNibble, c.expectedHigh);
    }
}

TEST(CaretKeysTest, OtherKeysMoveNothing) {
    CaretMove move{7, true};
    for (UINT key : {kKeyTab, 0x0Du, 0x1Bu, 0x2Eu, 0x2Du, 0x08u, 0x41u}) {
        EXPECT_FALSE(CaretMoveForKey(key, true, kBytesPerRow, kVisibleRows, move)) << key;
    }
    EXPECT_EQ(move.nDelta, 7);
}

TEST(CaretKeysTest, PageMovesStayWithinTheSignedRange) {
    CaretMove move{};
    ASSERT_TRUE(CaretMoveForKey(kKeyPageDown, true, 16, 0, move));  // no visible rows
    EXPECT_EQ(move.nDelta, 0);
    ASSERT_TRUE(CaretMoveForKey(kKeyPageDown, true, 16, 1, move));
    EXPECT_EQ(move.nDelta, 0);
    ASSERT_TRUE(CaretMoveForKey(kKeyPageDown, true, 67108863, 1000, move));
    EXPECT_EQ(move.nDelta, INT_MAX);
    ASSERT_TRUE(CaretMoveForKey(kKeyPageUp, true, 67108863, 1000, move));
    EXPECT_EQ(move.nDelta, -INT_MAX);
    ASSERT_TRUE(CaretMoveForKey(kKeyDown, true, 0xFFFFFFFF, 1, move));
    EXPECT_EQ(move.nDelta, INT_MAX);
}

TEST(CaretKeysTest, MoveCaretTargetTakesAnyDelta) {
    EXPECT_EQ(MoveCaretTarget(10, LLONG_MAX, true, 100).nPos, 99u);
    EXPECT_EQ(MoveCaretTarget(10, LLONG_MIN, false, 100).nPos, 0u);
    EXPECT_EQ(MoveCaretTarget(10, -10, false, 100).nPos, 0u);
    EXPECT_FALSE(MoveCaretTarget(10, -10, false, 100).bHighNibble);  // exactly 0: digit kept
    EXPECT_TRUE(MoveCaretTarget(10, -11, false, 100).bHighNibble);   // before 0: high digit
    EXPECT_EQ(MoveCaretTarget(10, 0, false, 100).nPos, 10u);
}

TEST(DigitEntryTest, OnlyHexDigitsAreAccepted) {
    const struct {
        UINT character;
        int value;
    } cases[] = {
        {'0', 0},  {'9', 9},   {'a', 10},  {'f', 15},  {'A', 10},   {'F', 15},    {'c', 12},
        {'g', -1}, {'G', -1},  {' ', -1},  {8, -1},    {'/', -1},   {':', -1},    {'`', -1},
        {0xE1, -1}, {0xC6, -1}, {0x130, -1}, {0x141, -1}, {0x10030, -1}, {0xFFFFFFFF, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypedDigitValue(c.character), c.value) << std::hex << c.character;
    }
}

TEST(DigitEntryTest, TypingFThenZeroOverwritesBothDigits) {
    BYTE data[] = {0x12, 0x34};
    HexPosition caret{0, true};
    for (char typed : {'f', '0'}) {
        const int value = TypedDigitValue(static_cast<UINT>(typed));
        ASSERT_GE(value, 0);
        data[caret.nPos] = ReplaceDigit(data[caret.nPos], value, caret.bHighNibble);
        caret = caret.bHighNibble ? MoveCaretTarget(caret.nPos, 0, false, 2)
                                  : MoveCaretTarget(caret.nPos, 1, true, 2);
        if (typed == 'f') {
            EXPECT_EQ(data[0], 0xF2);
            EXPECT_EQ(caret.nPos, 0u);
            EXPECT_FALSE(caret.bHighNibble);
        }
    }
    EXPECT_EQ(data[0], 0xF0);
    EXPECT_EQ(data[1], 0x34);
    EXPECT_EQ(caret.nPos, 1u);
    EXPECT_TRUE(caret.bHighNibble);
}

std::vector<BYTE> CountingBytes(size_t count) {
    std::vector<BYTE> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

TEST(CopyTextTest, LinesFollowTheRowsForLongSelections) {
    const std::vector<BYTE> data = CountingBytes(64);
    const struct {
        UINT start;
        UINT end;
        UINT bytesPerRow;
        const char* text;
    } cases[] = {
        {10, 10, 16, "0A\n"},
        {5, 40, 16,
         "               05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
         "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
         "20 21 22 23 24 25 26 27 28\n"},
        // 17 bytes (one more than a row): counted from the start, no indent.
        {5, 21, 16, "05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14\n15\n"},
        // 18 bytes: the rows of the view.
        {5, 22, 16, "               05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13 14 15 16\n"},
        {0, 15, 16, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"},
        {40, 5, 16,  // ends the other way round: the same bytes
         "               05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
         "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
         "20 21 22 23 24 25 26 27 28\n"},
        {60, 1000, 16, "3C 3D 3E 3F\n"},  // an end past the data: the last byte
        {0, 2, 0, "00\n01\n02\n"},         // no row width yet: one byte a line
        {10, kNone, 16, ""},
        {kNone, 10, 16, ""},
        {64, 70, 16, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        EXPECT_EQ(BuildCopyText(data.data(), 64, c.start, c.end, c.bytesPerRow), c.text);
    }
    const BYTE three[] = {0x00, 0x1F, 0xA5};
    EXPECT_EQ(BuildCopyText(three, 3, 0, 2, 16), "00 1F A5\n");
    EXPECT_EQ(BuildCopyText(nullptr, 0, 0, 2, 16), "");
}

// The clipboard makes the text when asked, in one piece or several: every stretch of it is the
// same stretch of the whole text, and its size is known without making it.
TEST(CopyTextTest, AnyStretchIsWrittenAsInTheWholeText) {
    const std::vector<BYTE> data = CountingBytes(64);
    const struct {
        std::size_t count;
        HexPos first;
        UINT bytesPerRow;
    } cases[] = {
        {36, 5, 16},  // follows the rows: an indent of five columns
        {17, 5, 16},  // one more than a row: counted from the start
        {1, 63, 16},
        {40, 0x100000007ull, 8},  // a position beyond 4 GiB
        {3, 0, 0},                // no row width yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes from " << c.first << ", rows of " << c.bytesPerRow);
        const std::string whole = BuildCopyTextAt(data.data(), c.count, c.first, c.bytesPerRow);
        ASSERT_EQ(CopyTextSize(c.count, c.first, c.bytesPerRow), whole.size());
        for (std::size_t offset = 0; offset <= whole.size(); ++offset) {
            for (std::size_t length = 0; offset + length <= whole.size(); ++length) {
                std::string stretch(length + 1, '#');
                WriteCopyText(data.data(), c.count, c.first, c.bytesPerRow, offset, length, &stretch[0]);
                ASSERT_EQ(stretch, whole.substr(offset, length) + '#') << offset << "+" << length;
            }
        }
    }
    EXPECT_EQ(CopyTextSize(0, 5, 16), 0u);
}

TEST(PasteTest, NeverWritesPastTheDataOrReadsPastTheBlock) {
    const struct {
        UINT pos;
        UINT count;
        UINT length;
        size_t blockSize;
        UINT expected;
    } cases[] = {
        {96, 10, 100, 14, 4},     // 10 bytes at the fourth byte from the end: 4
        {20, 3, 100, 7, 3},       // a 3-byte item at a selection of 10: 3
        {0, 1000, 100, 14, 10},   // the count claims more than the block holds
        {0, 5, 100, 3, 0},        // a block too small even for its count
        {0, 0, 100, 4, 0},
        {100, 5, 100, 9, 0},      // no byte at the position
        {kNone, 5, 100, 9, 0},
        {0, 5, 0, 9, 0},          // no data
        {0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF, SIZE_MAX, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " count " << c.count);
        EXPECT_EQ(PasteByteCount(c.pos, c.count, c.length, c.blockSize), c.expected);
    }
}

}  // namespace
