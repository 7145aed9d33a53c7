// The program's version record, built from the project version.
#include "VersionInfo.h"

#include "Version.h"

namespace res {
namespace {

constexpr std::uint32_t kVersionMS = (KELTO_VERSION_MAJOR << 16) | KELTO_VERSION_MINOR;
constexpr std::uint32_t kVersionLS = (KELTO_VERSION_PATCH << 16) | KELTO_VERSION_TWEAK;

const VersionString kStrings[] = {
    {"CompanyName", "The Kelto authors"},
    {"FileDescription",
     "Utility to copy or cut the specified range of bytes to file.  Useful to extract the known "
     "data from the unknown containers :)"},
    {"FileVersion", KELTO_VERSION_TEXT},
    {"InternalName", "Kelto.exe"},
    {"LegalCopyright", "Copyright (C) 2006 The Kelto authors. All rights reserved."},
    {"OriginalFilename", "Kelto.exe"},
    {"ProductName", "Kelto"},
    {"ProductVersion", KELTO_VERSION_TEXT},
};

const VersionRecord kVersionRecord = {
    {
        0xFEEF04BD,  // signature of a fixed version record
        0x00010000,  // its layout version 1.0
        kVersionMS,
        kVersionLS,
        kVersionMS,
        kVersionLS,
        0x3F,        // file flags mask
        0,           // file flags: a release build
        0x00000004,  // file OS: 32-bit windowing system
        0x00000001,  // file type: application
        0,           // file subtype
        0,
        0,
    },
    0x0409,
    1252,
    kStrings,
    sizeof(kStrings) / sizeof(kStrings[0]),
};

}  // namespace

const VersionRecord* FindVersionRecord(unsigned id) {
    return id == 1 ? &kVersionRecord : nullptr;
}

}  // namespace res
