// The numbers at the view's caret.
#include "CaretValues.h"

namespace {

constexpr ULONGLONG kLargestLength = 0x7FFFFFFFFFFFFFFFull;

std::optional<ULONGLONG> Unsigned(const BYTE* bytes, std::size_t count, std::size_t width, bool little) {
    if (count < width) return std::nullopt;
    ULONGLONG value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes[little ? width - 1 - i : i];
    return value;
}

}  // namespace

std::optional<ULONGLONG> TarSizeField(const BYTE* bytes, std::size_t count) {
    constexpr std::size_t kField = 12;
    if (count >= 1 && bytes[0] == 0x80) {
        if (count < kField) return std::nullopt;
        ULONGLONG value = 0;
        for (std::size_t i = 1; i < kField; ++i) {
            if (value > kLargestLength >> 8) return std::nullopt;
            value = value << 8 | bytes[i];
        }
        return value;
    }
    std::size_t at = 0;
    while (at < count && at < kField && bytes[at] == ' ') ++at;
    const std::size_t digitsFrom = at;
    ULONGLONG value = 0;
    while (at < count && at < kField && bytes[at] >= '0' && bytes[at] <= '7') {
        value = value << 3 | static_cast<ULONGLONG>(bytes[at] - '0');
        ++at;
    }
    if (at == digitsFrom || at >= count || (bytes[at] != ' ' && bytes[at] != '\0') || value > kLargestLength) {
        return std::nullopt;
    }
    return value;
}

std::vector<CaretValue> CaretValues(const BYTE* bytes, std::size_t count) {
    std::vector<CaretValue> values;
    for (const std::size_t width : {2, 4, 8}) {
        for (const bool little : {true, false}) {
            values.push_back(CaretValue{"u" + std::to_string(width * 8) + (little ? " little-endian" : " big-endian"),
                                        Unsigned(bytes, count, width, little)});
        }
    }
    values.push_back(CaretValue{"octal text number", TarSizeField(bytes, count)});
    return values;
}
