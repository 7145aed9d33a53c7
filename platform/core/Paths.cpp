// Path and number helpers on POSIX.
#include "Paths.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstring>

namespace {

// statfs magic numbers of file systems that reach another machine.
bool IsNetworkFileSystem(long type) {
    // The type is a signed long, so a value with its top bit set, such as 0xFF534D42, may arrive
    // sign-extended. Keeping the low 32 bits lets it match its case.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x01021997UL:  // 9P
        case 0x5346414FUL:  // AFS
        case 0x6B414653UL:  // kAFS
        case 0x00C36400UL:  // Ceph
        case 0x73757245UL:  // Coda
        case 0x564CUL:      // NCP
        case 0x47504653UL:  // GPFS
        case 0x0BD00BD0UL:  // Lustre
            return true;
        default:
            return false;
    }
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The terminating zero also lands here, which is what stops the hexadecimal loop in
    // ConvertNumber at the end of the text.
    return -1;
}

BOOL PathIsFileSpecA(const char* path) {
    return std::strchr(path, '/') == nullptr ? TRUE : FALSE;
}

char* PathAddBackslashA(char* path, std::size_t capacity) {
    std::size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '/') return path + length;
    // Room is needed for the new '/' and the terminator: "/tmp" has length 4 and needs a capacity
    // of 6. Without it the buffer is left unchanged.
    if (length + 2 > capacity) return nullptr;
    path[length] = '/';
    path[length + 1] = '\0';
    return path + length + 1;
}

BOOL PathIsNetworkPathA(const char* path) {
    if (path[0] == '/' && path[1] == '/') return TRUE;
    struct statfs info;
    if (statfs(path, &info) == 0) return IsNetworkFileSystem(info.f_type) ? TRUE : FALSE;
    const std::string folder = PathGetDrivePart(path);
    // Only the folder directly above is tried, with "." standing for the current directory. If
    // that cannot be asked either, the path counts as local.
    if (statfs(folder.empty() ? "." : folder.c_str(), &info) == 0) {
        return IsNetworkFileSystem(info.f_type) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL PathFileExistsA(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 ? TRUE : FALSE;
}

std::string PathGetDrivePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string PathGetLandingPlace(const std::string& path) {
    struct stat info;
    if (!path.empty() && stat(path.c_str(), &info) == 0) return path;
    // Up the path one folder at a time; a name too long for the system is passed over as a
    // missing one.
    std::string folder = path;
    // With only /data existing, "/data/new/in.bin" is cut to "/data/new/" and then to "/data/",
    // which is returned. Each pass shortens the text, so the loop ends at an existing folder, at
    // "/", or when a relative path has no '/' left.
    for (;;) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos) return std::string();
        while (slash > 0 && folder[slash - 1] == '/') --slash;
        // The first slash of a run is the one kept, so "a//b" becomes "a/".
        folder.erase(slash + 1);
        if (folder == "/" || (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
            return folder;
        }
    }
}

namespace {

// StrToInt64ExA, also telling where the conversion stopped.
BOOL ConvertNumber(const char* text, DWORD flags, LONGLONG* result, const char** end) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The magnitude may reach 2^63 for the one negative value that has no positive twin.
    const ULONGLONG limit = negative ? (ULONGLONG(1) << 63) : (ULONGLONG(1) << 63) - 1;
    ULONGLONG magnitude = 0;
    bool anyDigit = false;
    // A hexadecimal digit must follow the prefix. Otherwise "0xg" is read as the decimal number 0,
    // and conversion stops at the 'x'.
    if ((flags & STIF_SUPPORT_HEX) != 0 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        HexDigitValue(p[2]) >= 0) {
        for (p += 2; HexDigitValue(*p) >= 0; ++p) {
            const unsigned digit = static_cast<unsigned>(HexDigitValue(*p));
            // Testing before multiplying keeps the magnitude from overflowing: magnitude * 16 +
            // digit stays within the limit exactly when this comparison is false.
            if (magnitude > (limit - digit) / 16) return FALSE;
            magnitude = magnitude * 16 + digit;
            anyDigit = true;
        }
    } else {
        for (; *p >= '0' && *p <= '9'; ++p) {
            const unsigned digit = static_cast<unsigned>(*p - '0');
            // For 9223372036854775808 the last digit is 8 and the magnitude so far
            // 922337203685477580. Without a minus sign the bound is 922337203685477579, so it
            // fails; with one the limit is higher by one, the bound is 922337203685477580, and it
            // passes.
            if (magnitude > (limit - digit) / 10) return FALSE;
            magnitude = magnitude * 10 + digit;
            anyDigit = true;
        }
    }
    // The outputs are written only after this point, so a failed conversion leaves the caller's
    // values as they were.
    if (!anyDigit) return FALSE;
    *result = negative ? static_cast<LONGLONG>(ULONGLONG(0) - magnitude)
                       : static_cast<LONGLONG>(magnitude);
    *end = p;
    return TRUE;
}

}  // namespace

BOOL StrToInt64ExA(const char* text, DWORD flags, LONGLONG* result) {
    const char* end = nullptr;
    return ConvertNumber(text, flags, result, &end);
}

std::size_t ConvertedNumberLength(const char* text, DWORD flags) {
    LONGLONG value = 0;
    const char* end = text;
    // "  -12k" gives 5: two blanks, the sign and two digits. A success has at least one digit, so
    // 0 can only mean failure.
    return ConvertNumber(text, flags, &value, &end) ? static_cast<std::size_t>(end - text) : 0;
}
