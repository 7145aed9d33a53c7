// ISO 9660: the volume descriptors begin at 32,768 bytes (sector 16); the first primary one
// (type 1, "CD001", version 1) gives the volume space size in logical blocks and the logical
// block size, each stored twice, little- and big-endian, which must agree. The image is their
// product. Later descriptors (Joliet, boot records, the terminator) also hold "CD001" but have
// other types, so they start no piece.
#include <cstring>
#include <string>

#include "PieceReaders.h"

std::optional<Piece> ReadIso9660(const PieceSource& source, LONGLONG start) {
    unsigned char descriptor[2048];
    if (!source.ReadExactly(start + 32768, descriptor, sizeof descriptor)) return std::nullopt;
    if (descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0 || descriptor[6] != 1) return std::nullopt;
    const std::uint32_t blocks = Le32(descriptor + 80);
    const unsigned blockSize = Le16(descriptor + 128);
    if (blocks != Be32(descriptor + 84) || blockSize != Be16(descriptor + 130)) return std::nullopt;
    if (blockSize != 512 && blockSize != 1024 && blockSize != 2048) return std::nullopt;
    if (descriptor[881] != 1) return std::nullopt;  // file structure version
    const LONGLONG length = static_cast<LONGLONG>(blocks) * blockSize;
    if (length < 32768 + 2048 || length > source.Size() - start) return std::nullopt;
    std::string volume(reinterpret_cast<const char*>(descriptor + 40), 32);
    volume.erase(volume.find_last_not_of(' ') + 1);
    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = "iso9660";
    piece.end = PieceEnd::Header;
    piece.description = "iso9660, volume " + (volume.empty() ? std::string("without a name") : volume) + ", " +
                        std::to_string(blocks) + " blocks of " + std::to_string(blockSize);
    return piece;
}
