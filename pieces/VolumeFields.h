// Text fields of partition tables and file system superblocks, for the readers' descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Piece.h"

// A fixed-width text field: its bytes up to the first zero byte, without trailing spaces.
inline std::string FieldText(const unsigned char* field, std::size_t width) {
    std::size_t length = 0;
    while (length < width && field[length] != 0) ++length;
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// A UTF-16LE name of `units` code units (GPT's partition names) in UTF-8, up to its first zero
// unit; a unit that is half of no pair becomes U+FFFD.
inline std::string Utf16Name(const unsigned char* field, std::size_t units) {
    std::string name;
    const auto append = [&name](std::uint32_t code) {
        if (code < 0x80) {
            name += static_cast<char>(code);
        } else if (code < 0x800) {
            name += static_cast<char>(0xc0 | code >> 6);
            name += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            name += static_cast<char>(0xe0 | code >> 12);
            name += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            name += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            name += static_cast<char>(0xf0 | code >> 18);
            name += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            name += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            name += static_cast<char>(0x80 | (code & 0x3f));
        }
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = Le16(field + 2 * i);
        if (unit == 0) break;
        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < units) {
            const std::uint32_t low = Le16(field + 2 * (i + 1));
            if (low >= 0xdc00 && low < 0xe000) {
                append(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                ++i;
                continue;
            }
        }
        append(unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
    }
    return name;
}

// "volume NAME" or "volume without a name", as the iso9660 reader says it.
inline std::string VolumeText(const std::string& name) {
    return name.empty() ? std::string("volume without a name") : "volume " + name;
}
