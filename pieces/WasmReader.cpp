// WebAssembly modules: "\0asm", version 1, then sections, each an id, a size (LEB128) and its
// contents. The sections are walked while they check out: a known id (0 to 12), the others than
// custom sections in the order the format gives them, and contents that fill the size exactly
// when parsed (for every section but the element section, which is only counted; a custom
// section's name must be valid UTF-8). The module ends before the first byte that does not begin
// such a section, so random bytes after a module do not lengthen it; a section that reaches past
// the file's end means the module was cut, and it is not listed.
#include "PieceReaders.h"

namespace {

constexpr unsigned kCustom = 0, kType = 1, kImport = 2, kFunction = 3, kTable = 4, kMemory = 5, kGlobal = 6,
                   kExport = 7, kStart = 8, kElement = 9, kCode = 10, kData = 11, kDataCount = 12;

// Where each section may stand: the data count section comes before the code section.
int Rank(unsigned id) {
    static const int kRanks[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10};
    return id < sizeof kRanks / sizeof kRanks[0] ? kRanks[id] : -1;
}

// Reads the contents of one section, never past its end.
class Contents {
public:
    Contents(const PieceSource& source, LONGLONG at, LONGLONG end) : m_walker(source, at), m_end(end) {}

    bool AtEnd() const { return m_walker.Position() == m_end; }

    bool Byte(unsigned char& byte) { return m_walker.Position() < m_end && m_walker.Next(byte); }

    bool Leb(std::uint64_t& value, int bits = 32) {
        value = 0;
        for (int shift = 0; shift < bits + 7; shift += 7) {
            unsigned char byte;
            if (!Byte(byte)) return false;
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return bits >= 64 || value >> bits == 0;
        }
        return false;
    }

    bool Skip(std::uint64_t count) {
        if (count > static_cast<std::uint64_t>(m_end - m_walker.Position())) return false;
        return m_walker.Skip(static_cast<LONGLONG>(count));
    }

    // A name: its length, then that many bytes of valid UTF-8.
    bool Name() {
        std::uint64_t length;
        if (!Leb(length) || length > static_cast<std::uint64_t>(m_end - m_walker.Position())) return false;
        unsigned continuation = 0;
        for (std::uint64_t i = 0; i < length; ++i) {
            unsigned char byte;
            if (!Byte(byte)) return false;
            if (continuation > 0) {
                if ((byte & 0xc0) != 0x80) return false;
                --continuation;
            } else if (byte >= 0xf0 && byte <= 0xf4) {
                continuation = 3;
            } else if (byte >= 0xe0 && byte < 0xf0) {
                continuation = 2;
            } else if (byte >= 0xc2 && byte < 0xe0) {
                continuation = 1;
            } else if (byte >= 0x80) {
                return false;
            }
        }
        return continuation == 0;
    }

    bool ValueType() {
        unsigned char type;
        return Byte(type) && (type == 0x7f || type == 0x7e || type == 0x7d || type == 0x7c || type == 0x7b ||
                              type == 0x70 || type == 0x6f);
    }

    bool RefType() {
        unsigned char type;
        return Byte(type) && (type == 0x70 || type == 0x6f);
    }

    bool Limits() {
        unsigned char flags;
        std::uint64_t value;
        if (!Byte(flags) || flags > 7) return false;
        const int bits = (flags & 4) ? 64 : 32;
        return Leb(value, bits) && ((flags & 1) == 0 || Leb(value, bits));
    }

    // A constant expression, through its end byte.
    bool Expression() {
        for (int count = 0; count < 64; ++count) {
            unsigned char op;
            std::uint64_t value;
            if (!Byte(op)) return false;
            if (op == 0x0b) return true;
            if (op == 0x41 || op == 0x23 || op == 0xd2) {
                if (!Leb(value, op == 0x41 ? 35 : 32)) return false;
            } else if (op == 0x42) {
                if (!Leb(value, 64)) return false;
            } else if (op == 0x43 || op == 0x44) {
                if (!Skip(op == 0x43 ? 4 : 8)) return false;
            } else if (op == 0xd0) {
                if (!RefType()) return false;
            } else if (op != 0x6a && op != 0x6b && op != 0x6c && op != 0x7c && op != 0x7d && op != 0x7e) {
                return false;
            }
        }
        return false;
    }

    bool Section(unsigned id);

private:
    // A vector: its count, then each item read by `item`.
    template <typename Item>
    bool Vector(Item item) {
        std::uint64_t count;
        if (!Leb(count) || count > static_cast<std::uint64_t>(m_end - m_walker.Position())) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!item()) return false;
        }
        return true;
    }

    ByteWalker m_walker;
    LONGLONG m_end;
};

bool Contents::Section(unsigned id) {
    std::uint64_t value;
    unsigned char byte;
    const auto index = [&] { return Leb(value); };
    const auto bytes = [&] { return Leb(value) && Skip(value); };
    switch (id) {
    case kCustom:
        return Name() && Skip(static_cast<std::uint64_t>(m_end - m_walker.Position()));
    case kType:
        return Vector([&] {
            return Byte(byte) && byte == 0x60 && Vector([&] { return ValueType(); }) && Vector([&] { return ValueType(); });
        }) && AtEnd();
    case kImport:
        return Vector([&] {
            if (!Name() || !Name() || !Byte(byte)) return false;
            if (byte == 0) return index();
            if (byte == 1) return RefType() && Limits();
            if (byte == 2) return Limits();
            if (byte == 3) return ValueType() && Byte(byte) && byte <= 1;
            return byte == 4 && Byte(byte) && byte == 0 && index();  // a tag
        }) && AtEnd();
    case kFunction:
        return Vector(index) && AtEnd();
    case kTable:
        return Vector([&] { return RefType() && Limits(); }) && AtEnd();
    case kMemory:
        return Vector([&] { return Limits(); }) && AtEnd();
    case kGlobal:
        return Vector([&] { return ValueType() && Byte(byte) && byte <= 1 && Expression(); }) && AtEnd();
    case kExport:
        return Vector([&] { return Name() && Byte(byte) && byte <= 4 && index(); }) && AtEnd();
    case kStart:
    case kDataCount:
        return index() && AtEnd();
    case kElement:
        return Leb(value) && Skip(static_cast<std::uint64_t>(m_end - m_walker.Position()));
    case kCode:
        return Vector(bytes) && AtEnd();
    case kData:
        return Vector([&] {
            if (!Leb(value) || value > 2) return false;
            const std::uint64_t mode = value;
            if (mode == 2 && !index()) return false;
            if (mode != 1 && !Expression()) return false;
            return bytes();
        }) && AtEnd();
    default:
        return false;
    }
}

}  // namespace

std::optional<Piece> ReadWasm(const PieceSource& source, LONGLONG start) {
    unsigned char header[8];
    if (!source.ReadExactly(start, header, sizeof header) || std::memcmp(header, "\0asm\1\0\0\0", 8) != 0) {
        return std::nullopt;
    }
    LONGLONG at = start + 8, sections = 0;
    int lastRank = 0;
    while (!source.Stopped()) {
        // The section's id and size, when the bytes there can be one's.
        unsigned char head[6];
        const std::size_t got = source.Read(at, head, sizeof head);
        if (got == 0 || Rank(head[0]) < 0 || (head[0] != kCustom && Rank(head[0]) <= lastRank)) break;
        std::uint64_t size = 0;
        std::size_t used = 1;
        bool sizeRead = false;
        for (int shift = 0; used < got && shift < 35; shift += 7) {
            size |= static_cast<std::uint64_t>(head[used] & 0x7f) << shift;
            if ((head[used++] & 0x80) == 0) {
                sizeRead = size >> 32 == 0;
                break;
            }
        }
        if (!sizeRead) {
            if (at + static_cast<LONGLONG>(got) == source.Size()) return std::nullopt;  // cut in a section's size
            break;
        }
        const LONGLONG contents = at + static_cast<LONGLONG>(used);
        if (static_cast<LONGLONG>(size) > source.Size() - contents) return std::nullopt;  // cut short
        if (!Contents(source, contents, contents + static_cast<LONGLONG>(size)).Section(head[0])) break;
        if (head[0] != kCustom) lastRank = Rank(head[0]);
        at = contents + static_cast<LONGLONG>(size);
        ++sections;
    }
    if (lastRank == 0 || source.Stopped()) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = at - start;
    piece.type = "wasm";
    piece.description = "wasm, " + CountText(sections, "section", "sections");
    piece.end = PieceEnd::LastRecord;
    return piece;
}
