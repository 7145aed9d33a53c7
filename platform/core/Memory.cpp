// The memory status, read from /proc/meminfo.
#include "Memory.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the text of /proc/meminfo into a memory status record, through a query function that can
// be swapped at run time. GlobalMemoryStatusEx checks the record's length first and then calls
// whatever g_memoryStatusQuery holds, which is the parser here until SetMemoryStatusQuery puts
// another in its place.
BOOL QuerySystemMemoryStatus(MEMORYSTATUSEX* status) {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (meminfo == nullptr) return FALSE;
    ULONGLONG memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0;
    int found = 0;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
        char key[64];
        unsigned long long kib = 0;
        // A line such as "MemTotal: 16384 kB" gives the key "MemTotal" and 16384, stored as
        // 16777216 bytes. The width 63 leaves room for the terminator in key.
        if (std::sscanf(line, "%63[^:]: %llu", key, &kib) != 2) continue;
        const ULONGLONG bytes = kib * 1024;
        if (std::strcmp(key, "MemTotal") == 0) { memTotal = bytes; ++found; }
        else if (std::strcmp(key, "MemAvailable") == 0) { memAvailable = bytes; ++found; }
        else if (std::strcmp(key, "SwapTotal") == 0) { swapTotal = bytes; ++found; }
        else if (std::strcmp(key, "SwapFree") == 0) { swapFree = bytes; ++found; }
    }
    std::fclose(meminfo);
    // All four values are needed, so a kernel that reports no MemAvailable fails here, with the
    // record still untouched.
    if (found < 4) return FALSE;

    status->ullTotalPhys = memTotal;
    status->ullAvailPhys = memAvailable;
    // With 16 GiB in total and 4 GiB available this is 100 - 25 = 75. The zero test prevents a
    // division by zero.
    status->dwMemoryLoad =
        memTotal == 0 ? 0 : static_cast<DWORD>(100 - memAvailable * 100 / memTotal);
    status->ullTotalPageFile = memTotal + swapTotal;
    status->ullAvailPageFile = memAvailable + swapFree;
    status->ullTotalVirtual = ~ULONGLONG(0) >> 17;  // the 47-bit user address space
    status->ullAvailVirtual = status->ullTotalVirtual;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

MemoryStatusQuery g_memoryStatusQuery = QuerySystemMemoryStatus;

}  // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    return g_memoryStatusQuery(status);
}

MemoryStatusQuery SetMemoryStatusQuery(MemoryStatusQuery query) {
    MemoryStatusQuery previous = g_memoryStatusQuery;
    // The pointer is never null, which lets GlobalMemoryStatusEx call it unchecked.
    g_memoryStatusQuery = query != nullptr ? query : QuerySystemMemoryStatus;
    return previous;
}
