// What the hex view paints where: shown rows, column and row rectangles, the text of addresses,
// hex rows and character rows in fixed buffers, and the selected part of a hex row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HexRowText.h"
#include "HexViewCases.h"

namespace {

using namespace hexview;
using hexcases::MultiLineInput;

constexpr char kGuard = '\x5A';

// A buffer of `capacity` characters followed by guard bytes that no formatter may touch.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t capacity) : m_capacity(capacity), m_bytes(capacity + 16, kGuard) {}
    char* data() { return m_bytes.data(); }
    size_t capacity() const { return m_capacity; }
    bool GuardIntact() const {
        for (size_t i = m_capacity; i < m_bytes.size(); ++i) {
            if (m_bytes[i] != kGuard) return false;
        }
        return true;
    }

private:
    size_t m_capacity;
    std::vector<char> m_bytes;
};

std::vector<BYTE> CountingBytes(size_t count) {
    std::vector<BYTE> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

TEST(HexRowTextTest, HexRowIsDigitPairsSeparatedBySingleSpaces) {
    const struct {
        std::vector<BYTE> bytes;
        const char* text;
    } cases[] = {
        {{0x00, 0x1F, 0xA5}, "00 1F A5"},
        {{0x0A}, "0A"},
        {{0xFF, 0x80, 0x7F, 0x01}, "FF 80 7F 01"},  // the 4 bytes of a short last row: 11 chars
        {{}, ""},
    };
    for (const auto& c : cases) {
        GuardedBuffer buffer(kHexRowBufferLength);
        const size_t length = FormatHexRow(c.bytes.data(), static_cast<UINT>(c.bytes.size()),
                                           buffer.data(), buffer.capacity());
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(length, std::strlen(c.text));
    }
}

TEST(HexRowTextTest, RowsLongerThanTheBufferKeepTheWholeBytesThatFit) {
    const std::vector<BYTE> bytes = CountingBytes(600);
    const struct {
        size_t capacity;
        size_t length;
    } cases[] = {
        {kHexRowBufferLength, 1022},  // 341 bytes
        {1, 0}, {2, 0}, {3, 2}, {5, 2}, {6, 5}, {9, 8}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        GuardedBuffer buffer(c.capacity);
        const size_t length = FormatHexRow(bytes.data(), 600, buffer.data(), buffer.capacity());
        EXPECT_EQ(length, c.length);
        EXPECT_TRUE(buffer.GuardIntact());
        if (c.capacity > 0) {
            EXPECT_EQ(buffer.data()[length], '\0');
        }
    }
    GuardedBuffer buffer(kHexRowBufferLength);
    FormatHexRow(bytes.data(), 600, buffer.data(), buffer.capacity());
    EXPECT_EQ(std::string(buffer.data()).substr(1014), "52 53 54");  // bytes 338 to 340
}

TEST(CharRowTextTest, NonPrintableBytesShowAsDots) {
    const BYTE bytes[] = {0x41, 0x00, 0x7F, 0x20, 0x7E, 0x1F, '&'};
    GuardedBuffer buffer(kCharRowBufferLength);
    EXPECT_EQ(FormatCharRow(bytes, 7, buffer.data(), buffer.capacity()), 7u);
    EXPECT_EQ(std::string(buffer.data()), "A.. ~.&");

    // Under the classic C locale exactly 0x20 to 0x7E are printable.
    const std::vector<BYTE> all = CountingBytes(256);
    GuardedBuffer wide(kCharRowBufferLength);
    ASSERT_EQ(FormatCharRow(all.data(), 256, wide.data(), wide.capacity()), 256u);
    for (int i = 0; i < 256; ++i) {
        const bool printable = i >= 0x20 && i <= 0x7E;
        EXPECT_EQ(wide.data()[i], printable ? static_cast<char>(i) : '.') << i;
    }
}

// Bytes that could not be read show as "??" in the hex row and "?" in the character row, the
// bytes around them as they are.
TEST(HexRowTextTest, BytesThatCouldNotBeReadShowAsQuestionMarks) {
    const BYTE bytes[] = {0x41, 0x00, 0x7F, 0x42};
    const bool known[] = {true, false, false, true};
    GuardedBuffer hex(kHexRowBufferLength);
    EXPECT_EQ(FormatHexRow(bytes, 4, hex.data(), hex.capacity(), known), 11u);
    EXPECT_EQ(std::string(hex.data()), "41 ?? ?? 42");
    GuardedBuffer chars(kCharRowBufferLength);
    EXPECT_EQ(FormatCharRow(bytes, 4, chars.data(), chars.capacity(), known), 4u);
    EXPECT_EQ(std::string(chars.data()), "A??B");
    EXPECT_TRUE(hex.GuardIntact());
    EXPECT_TRUE(chars.GuardIntact());
}

TEST(CharRowTextTest, RowsLongerThanTheBufferAreCut) {
    const std::vector<BYTE> bytes(600, 'x');
    const struct {
        size_t capacity;
        size_t length;
    } cases[] = {{kCharRowBufferLength, 511}, {1, 0}, {2, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        GuardedBuffer buffer(c.capacity);
        EXPECT_EQ(FormatCharRow(bytes.data(), 600, buffer.data(), buffer.capacity()), c.length);
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

TEST(AddressTextTest, AddressesArePaddedUpperCaseHex) {
    const struct {
        HexPos address;
        UINT digits;
        size_t capacity;
        const char* text;
    } cases[] = {
        {0x100000006, 8, kAddressBufferLength, "100000006"},  // beyond 4 GiB
        {0xFFFFFFFFFF, 10, kAddressBufferLength, "FFFFFFFFFF"},
        {0xFFFFFFFFFFFFFFFF, 8, kAddressBufferLength, "FFFFFFFFFFFFFFFF"},
        {16, 8, kAddressBufferLength, "00000010"},
        {0x1F0, 8, kAddressBufferLength, "000001F0"},
        {0x10000, 4, kAddressBufferLength, "10000"},  // more digits than asked: printed in full
        {0, 0, kAddressBufferLength, "0"},
        {0xFFFFFFFF, 8, kAddressBufferLength, "FFFFFFFF"},
        {0xABC, 31, kAddressBufferLength, "0000000000000000000000000000ABC"},
        // 40 digits do not fit 32 characters: the padding is shortened, the address stays.
        {0xABC, 40, kAddressBufferLength, "0000000000000000000000000000ABC"},
        {0xABC, 255, kAddressBufferLength, "0000000000000000000000000000ABC"},
        {0x12345678, 2, 5, "1234"},  // a buffer too small for the address keeps its front
        {5, 8, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << std::dec << c.digits);
        GuardedBuffer buffer(c.capacity);
        const size_t length = FormatAddress(c.address, c.digits, buffer.data(), buffer.capacity());
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(length, std::strlen(c.text));
        EXPECT_TRUE(buffer.GuardIntact());
    }
    GuardedBuffer none(0);
    EXPECT_EQ(FormatAddress(5, 8, none.data(), 0), 0u);
    EXPECT_TRUE(none.GuardIntact());
}

// The selection as the view's state holds it, from two ends in the control's 32-bit form
// (kNone at either end: no selection).
std::optional<HexRange> EdgeRange(UINT start, UINT end) {
    if (start == kNone || end == kNone) return std::nullopt;
    return HexRange{start, end};
}

struct RowSelectionCase {
    UINT rowFirst;
    UINT rowCount;
    UINT selStart;
    UINT selEnd;
    size_t textLength;
    bool present;
    UINT from;
    UINT to;
};

TEST(RowSelectionTest, SelectedPartCoversDigitsAndTheSpacesBetweenThem) {
    const RowSelectionCase cases[] = {
        {0, 16, 14, 17, 47, true, 42, 47},   // row 0 of a selection of bytes 14 to 17
        {16, 16, 14, 17, 47, true, 0, 5},    // row 1 of it
        {0, 16, 0, 47, 47, true, 0, 47},     // rows wholly inside: the whole text
        {16, 16, 0, 47, 47, true, 0, 47},
        {32, 16, 0, 47, 47, true, 0, 47},
        {48, 16, 0, 47, 47, false, 0, 0},    // after the selection
        {0, 16, 3, 5, 47, true, 9, 17},      // inside one row
        {0, 16, 5, 5, 47, true, 15, 17},     // one byte: its two digits
        {96, 4, 90, 99, 11, true, 0, 11},    // a short last row
        {0, 16, kNone, 5, 47, false, 0, 0},  // one end only: no selection
        {0, 16, 5, kNone, 47, false, 0, 0},
        {0, 400, 350, 360, 1022, false, 0, 0},  // beyond what the buffer held
        {0, 400, 300, 360, 1022, true, 900, 1022},
        {0, 16, 0, 0, 0, false, 0, 0},
    };
    for (const RowSelectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.rowFirst << "+" << c.rowCount << " sel "
                                        << c.selStart << ".." << c.selEnd);
        const RowSelection selection =
            HexRowSelection(c.rowFirst, c.rowCount, EdgeRange(c.selStart, c.selEnd), c.textLength);
        EXPECT_EQ(selection.bPresent, c.present);
        if (!c.present) continue;
        EXPECT_EQ(selection.nFrom, c.from);
        EXPECT_EQ(selection.nTo, c.to);
    }
}

TEST(RowSelectionTest, FillReachesOnePixelPastTheLastDigit) {
    const RECT row{5, 21, 386, 37};
    const SelectionRects rects = HexSelectionRects(row, {true, 42, 47}, 8);
    EXPECT_EQ(rects.rcFill.left, 5 + 42 * 8);
    EXPECT_EQ(rects.rcFill.top, 22);
    EXPECT_EQ(rects.rcFill.right, 5 + 47 * 8 + 1);
    EXPECT_EQ(rects.rcFill.bottom, 37);
    EXPECT_EQ(rects.rcText.left, 5 + 42 * 8);
    EXPECT_EQ(rects.rcText.top, 21);
    EXPECT_EQ(rects.rcText.right, 5 + 47 * 8);
    EXPECT_EQ(rects.rcText.bottom, 37);
}

TEST(ShownRowsTest, OnlyVisibleRowsThatHoldDataAreShown) {
    // 100 bytes at 16 per row: 7 rows; the view shows 5 full rows and a partial one.
    const HexLayout layout = ComputeLayout(MultiLineInput(600, 84, 100)).layout;
    const struct {
        UINT top;
        UINT length;
        UINT count;
    } cases[] = {{0, 100, 6}, {2, 100, 5}, {6, 100, 1}, {7, 100, 0}, {0, 0, 0}, {0, 20, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " length " << c.length);
        const ShownRows rows = ShownRowRange(layout, c.top, c.length);
        EXPECT_EQ(rows.nFirstRow, c.top);
        EXPECT_EQ(rows.nCount, c.count);
    }
    EXPECT_EQ(ShownRowRange(HexLayout{}, 0, 100).nCount, 0u);  // before the first layout
}

TEST(ShownRowsTest, BytesOfARowStopAtTheEndOfTheData) {
    const struct {
        HexPos row;
        UINT bytesPerRow;
        HexPos length;
        HexPos first;
        UINT count;
    } cases[] = {
        {0x10000000, 16, 0x100000007, 0x100000000, 7},  // the last row of 2^32 + 7 bytes
        {0xFFFFFFFFF, 16, HexPos{1} << 40, 0xFFFFFFFFF0, 16},
        {HexPos{1} << 62, 16, HexPos{1} << 40, 0, 0},  // far past the data: no product wraps
        {0, 16, 100, 0, 16},
        {6, 16, 100, 96, 4},
        {7, 16, 100, 100, 0},
        {1, 16, 20, 16, 4},
        {0xFFFFFFF, 16, 0xFFFFFFFF, 0xFFFFFFF0, 15},
        {0x10000000, 16, 0xFFFFFFFF, 0xFFFFFFFF, 0},  // row start past 32 bits: no bytes
        {3, 0, 100, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        const RowBytes bytes = BytesOfRow(c.row, c.bytesPerRow, c.length);
        EXPECT_EQ(bytes.nCount, c.count);
        if (c.count != 0) {
            EXPECT_EQ(bytes.nFirst, c.first);
        }
    }
}

TEST(ColumnRectTest, ColumnsMoveLeftWithTheHorizontalOffset) {
    LayoutInput input = MultiLineInput(600, 80, 1000);
    input.bShowAddress = true;
    input.bShowCharacters = true;
    const HexLayout layout = ComputeLayout(input).layout;  // address 69, hex 381, chars 128

    const struct {
        RECT rect;
        LONG left;
        LONG right;
    } cases[] = {
        {AddressColumnRect(layout, 0), 5, 69},
        {HexColumnRect(layout, 0), 74, 450},
        {CharColumnRect(layout, 0), 455, 583},
        {AddressColumnRect(layout, 24), -19, 45},  // three cells further left
        {HexColumnRect(layout, 24), 50, 426},
        {CharColumnRect(layout, 24), 431, 559},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.left, c.left);
        EXPECT_EQ(c.rect.right, c.right);
        EXPECT_EQ(c.rect.top, 5);
        EXPECT_EQ(c.rect.bottom, 85);
    }

    const RECT row = RowRect(HexColumnRect(layout, 0), 2, layout.nRowHeight);
    EXPECT_EQ(row.top, 5 + 32);
    EXPECT_EQ(row.bottom, 5 + 48);
    EXPECT_EQ(row.left, 74);

    const RECT clip = PaintClipRect(layout);
    EXPECT_EQ(clip.left, 3);
    EXPECT_EQ(clip.right, 607);
    EXPECT_EQ(clip.top, 5);
    EXPECT_EQ(clip.bottom, 85);
}

}  // namespace
