// How much memory the process can still commit.
#pragma once

#include "Win32Types.h"

struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};

// Fills the record from /proc/meminfo: ullAvailPageFile is MemAvailable + SwapFree, the memory
// the process can still commit. Fails unless dwLength is sizeof(MEMORYSTATUSEX) (64).
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// Replaces the query behind GlobalMemoryStatusEx; returns the previous one. Null restores the
// system's. Lets tests take the way a Cut goes when memory is short, without exhausting it.
using MemoryStatusQuery = BOOL (*)(MEMORYSTATUSEX* status);
MemoryStatusQuery SetMemoryStatusQuery(MemoryStatusQuery query);
