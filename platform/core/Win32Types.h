// The basic types, values and flags that the program's code uses under their familiar names.
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A file handle is a POSIX file descriptor.
using HANDLE = int;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Length of the program's path buffers, in characters including the terminating zero.
constexpr DWORD kPathBufferLength = 520;

// Message box flags.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Message box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
