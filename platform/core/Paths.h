// Path and number helpers, with Linux meanings: '/' separates folders and there are no drives.
#pragma once

#include <string>

#include "Win32Types.h"

// True when the path holds no '/'.
BOOL PathIsFileSpecA(const char* path);

// Appends '/' unless the text already ends in one. `path` is a buffer of `capacity` characters;
// returns a pointer to the terminating zero, or nullptr when there is no room.
char* PathAddBackslashA(char* path, std::size_t capacity = kPathBufferLength);

// True when the path begins with "//" or lies on a network file system (NFS, SMB/CIFS, 9P,
// AFS, Ceph, ...). A path that does not exist yet is judged by the folder that would hold it.
BOOL PathIsNetworkPathA(const char* path);

BOOL PathFileExistsA(const char* path);

// The part of a path that says where its free space is counted: the folder that holds it.
// "/data/in.bin" gives "/data/", "/in.bin" gives "/", a folder "/tmp/" gives itself, and a bare
// name gives "" (the current directory).
std::string PathGetDrivePart(const std::string& path);

// The place that a file written to `path` lands on, for asking its free space: the path itself
// when it exists (a symbolic link, /proc/self/fd/N included, is followed to its file), else the
// nearest folder of the path that exists. "" (the current directory) when no folder of a
// relative path exists.
std::string PathGetLandingPlace(const std::string& path);

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int HexDigitValue(char c);

constexpr DWORD STIF_DEFAULT = 0x00000000;
constexpr DWORD STIF_SUPPORT_HEX = 0x00000001;

// Converts the number at the start of `text`: optional blanks and a sign, then decimal digits,
// or with STIF_SUPPORT_HEX "0x"/"0X" and hexadecimal digits. Conversion stops at the first
// character that cannot continue the number. Fails when there is no digit, or when the value
// does not fit a signed 64-bit number (it is never wrapped).
BOOL StrToInt64ExA(const char* text, DWORD flags, LONGLONG* result);

// How many characters of `text` StrToInt64ExA converts (blanks and sign included); 0 when it
// fails. What follows them is text it ignores.
std::size_t ConvertedNumberLength(const char* text, DWORD flags);
