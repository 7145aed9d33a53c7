// The numbers that the bytes at the view's caret hold, read as a header's length field often is:
// u16, u32 and u64 in either byte order, and a tar size field (an octal text number).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Win32Types.h"

struct CaretValue {
    std::string name;                   // "u32 little-endian", "octal text number"
    std::optional<ULONGLONG> value;     // nothing when the bytes there are not such a number
};

// The bytes a tar size field may take: twelve, its text and its end.
constexpr std::size_t kCaretValueBytes = 13;

// Each reading of the `count` bytes at `bytes` (those from the caret to at most
// kCaretValueBytes on, fewer near the data's end), in the menu's order.
std::vector<CaretValue> CaretValues(const BYTE* bytes, std::size_t count);

// A tar size field at `bytes`: 1 to 12 bytes of octal digits with leading blanks or zeros, ended
// by a blank or NUL; or the base-256 form, a first byte 0x80 and the value in the 11 bytes after
// it, big-endian. Nothing for anything else or a value above 0x7FFFFFFFFFFFFFFF.
std::optional<ULONGLONG> TarSizeField(const BYTE* bytes, std::size_t count);
