// ar (static libraries, Debian packages): "!<arch>\n", then members, each a 60-byte header
// (name, date, owner, group, mode, size in decimal, and "`\n") and its data, padded to an even
// length with "\n". The archive keeps no count and no end: it ends after the last member whose
// header checks out (every numeric field a number or blank); an archive whose member runs past
// the file's end was cut, and is no piece. Each
// member's data is a piece inside it, named as the header says: a name of up to 16 characters
// ("name/" in GNU's form, padded with spaces in BSD's), GNU's "/OFFSET" into the "//" table of
// long names, or BSD's "#1/LENGTH", the name then standing first in the data. The symbol tables
// ("/", "/SYM64/", "__.SYMDEF ...") and GNU's name table are not members.
#include <cstring>
#include <string>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kHeader = 60, kMagic = 8;
constexpr LONGLONG kLongestName = 4096;

// A decimal field of `width` bytes: digits, then spaces; or all spaces when `blankAllowed`.
bool DecimalField(const unsigned char* field, int width, LONGLONG& value, bool blankAllowed, int base = 10) {
    value = 0;
    int i = 0;
    for (; i < width && field[i] >= '0' && field[i] < '0' + base; ++i) value = value * base + (field[i] - '0');
    if (i == 0 && !blankAllowed) return false;
    for (; i < width; ++i) {
        if (field[i] != ' ') return false;
    }
    return true;
}

// The 16 bytes of a name field without the spaces that pad it.
std::string NameField(const unsigned char* header) {
    std::string name(reinterpret_cast<const char*>(header), 16);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

bool IsSymbolTable(const std::string& name) {
    return name == "/" || name == "/SYM64/" || name.compare(0, 9, "__.SYMDEF") == 0;
}

// The name at `offset` in GNU's table of long names (`table`, `tableSize` bytes), which ends with
// "/\n"; empty when it does not.
std::string LongName(const PieceSource& source, LONGLONG table, LONGLONG tableSize, LONGLONG offset) {
    if (table < 0 || offset >= tableSize) return {};
    char buffer[kLongestName];
    const std::size_t wanted = static_cast<std::size_t>(std::min<LONGLONG>(kLongestName, tableSize - offset));
    const std::size_t got = source.Read(table + offset, buffer, wanted);
    for (std::size_t i = 0; i + 1 < got; ++i) {
        if (buffer[i] == '/' && buffer[i + 1] == '\n') return std::string(buffer, i);
        if (buffer[i] == '\n') break;
    }
    return {};
}

}  // namespace

std::optional<Piece> ReadAr(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeader];
    if (!source.ReadExactly(start, header, kMagic) || std::memcmp(header, "!<arch>\n", kMagic) != 0) return std::nullopt;
    Piece piece;
    LONGLONG position = start + kMagic, members = 0, headers = 0;
    LONGLONG nameTable = -1, nameTableSize = 0;
    while (!source.Stopped() && source.ReadExactly(position, header, sizeof header)) {
        LONGLONG size = 0, number = 0;
        if (header[58] != '`' || header[59] != '\n' || !DecimalField(header + 48, 10, size, false) ||
            !DecimalField(header + 16, 12, number, true) || !DecimalField(header + 28, 6, number, true) ||
            !DecimalField(header + 34, 6, number, true) || !DecimalField(header + 40, 8, number, true, 8)) {
            break;
        }
        const LONGLONG data = position + kHeader;
        // A header that checks out but whose data the file does not hold: the archive was cut.
        if (size > source.Size() - data) return std::nullopt;
        std::string name = NameField(header);
        LONGLONG nameInData = 0;
        if (name == "//") {
            nameTable = data;
            nameTableSize = size;
        } else if (name.size() > 3 && name.compare(0, 3, "#1/") == 0) {
            if (!DecimalField(header + 3, 13, nameInData, false) || nameInData > size || nameInData > kLongestName) break;
            char buffer[kLongestName];
            if (!source.ReadExactly(data, buffer, static_cast<std::size_t>(nameInData))) break;
            name.assign(buffer, static_cast<std::size_t>(nameInData));
            name.erase(name.find_last_not_of('\0') + 1);  // BSD pads the name with zeros
        } else if (name.size() > 1 && name[0] == '/' && name[1] >= '0' && name[1] <= '9') {
            LONGLONG offset = 0;
            if (!DecimalField(header + 1, 15, offset, false)) break;
            name = LongName(source, nameTable, nameTableSize, offset);
            if (name.empty()) break;
        } else if (!IsSymbolTable(name) && name.size() > 1 && name.back() == '/') {
            name.pop_back();  // GNU ends a short name with a slash
        }
        ++headers;
        if (name != "//" && !IsSymbolTable(name)) {
            ++members;
            if (size - nameInData > 0) {
                Piece member;
                member.start = data + nameInData;
                member.length = size - nameInData;
                member.type = "ar-member";
                member.end = PieceEnd::Header;
                member.asMember = "ar member " + name;
                member.description = member.asMember;
                piece.inner.push_back(std::move(member));
            }
        }
        position = data + size;
        // The pad byte after odd data; the file may end before the last one.
        unsigned char pad = 0;
        if (size % 2 == 1 && source.ReadExactly(position, &pad, 1) && pad == '\n') ++position;
    }
    if (headers == 0 || source.Stopped()) return std::nullopt;
    piece.start = start;
    piece.length = position - start;
    piece.type = "ar";
    piece.end = PieceEnd::LastRecord;
    piece.description = "ar, " + CountText(members, "member", "members");
    return piece;
}
