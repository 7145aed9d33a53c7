// The program's version record: the fixed version numbers and the descriptive texts.
#pragma once

#include <cstddef>

#include <cstdint>

namespace res {

// The numbers of the record. Each version is split into two 32-bit halves: the most significant
// half holds the first two parts (first part in the upper 16 bits), the other the last two.
struct FixedFileInfo {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

struct VersionString {
    const char* key;
    const char* value;
};

struct VersionRecord {
    FixedFileInfo fixed;
    unsigned language;  // of the texts, 0x0409 English (United States)
    unsigned codePage;  // of the texts, 1252
    const VersionString* strings;
    std::size_t stringCount;
};

// The version record with the given number (the program has record 1), or nullptr.
const VersionRecord* FindVersionRecord(unsigned id);

}  // namespace res
