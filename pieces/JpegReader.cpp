// JPEG: SOI (FF D8), then marker segments, each FF, a marker and a big-endian length that
// counts itself. After each start of scan (SOS) comes entropy-coded data, where FF is followed
// only by 00 (a stuffed byte), a restart marker D0 to D7 or FF fill; any other marker ends the
// data. The piece ends with the EOI (FF D9) that this walk reaches, after at least one frame
// header (SOF) and one scan. A thumbnail stored in an APP1 segment lies inside a segment the
// walk steps over, so its EOI does not end the piece; it is found as a piece of its own.
#include "PieceReaders.h"

namespace {

bool IsFrameHeader(unsigned char marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers that may stand in the header part, before the first scan and between scans.
bool IsSegmentMarker(unsigned char marker) {
    return IsFrameHeader(marker) || marker == 0xc4 || marker == 0xcc || marker == 0xdb || marker == 0xdd ||
           marker == 0xda || marker == 0xdc || marker == 0xde || marker == 0xdf || marker == 0xfe ||
           (marker >= 0xe0 && marker <= 0xef);
}

}  // namespace

std::optional<Piece> ReadJpeg(const PieceSource& source, LONGLONG start) {
    unsigned char head[4];
    if (!source.ReadExactly(start, head, sizeof head) || head[0] != 0xff || head[1] != 0xd8 || head[2] != 0xff ||
        !IsSegmentMarker(head[3]) || head[3] == 0xda) {
        return std::nullopt;
    }
    ByteWalker walker(source, start + 2);
    unsigned width = 0, height = 0;
    LONGLONG scans = 0;
    bool framed = false;
    unsigned char marker = 0;
    bool markerRead = false;  // the marker that ended a scan's data, read already
    for (;;) {
        unsigned char byte;
        if (!markerRead) {
            if (!walker.Next(byte) || byte != 0xff) return std::nullopt;
            do {
                if (!walker.Next(marker)) return std::nullopt;
            } while (marker == 0xff);
        }
        markerRead = false;
        if (marker == 0xd9) break;
        if (!IsSegmentMarker(marker)) return std::nullopt;
        unsigned char lengthBytes[2];
        if (!walker.Take(lengthBytes, 2)) return std::nullopt;
        const unsigned length = Be16(lengthBytes);
        if (length < 2) return std::nullopt;
        if (IsFrameHeader(marker)) {
            unsigned char frame[5];
            if (framed || length < 8 || !walker.Take(frame, sizeof frame) || !walker.Skip(length - 2 - 5)) {
                return std::nullopt;  // one frame a piece
            }
            height = Be16(frame + 1);
            width = Be16(frame + 3);
            if (width == 0) return std::nullopt;
            framed = true;
            continue;
        }
        if (!walker.Skip(length - 2)) return std::nullopt;
        if (marker != 0xda) continue;
        if (!framed) return std::nullopt;
        ++scans;
        // The entropy-coded data: up to the first FF followed by a marker other than a restart.
        for (;;) {
            if (!walker.Next(byte)) return std::nullopt;
            if (byte != 0xff) continue;
            do {
                if (!walker.Next(marker)) return std::nullopt;
            } while (marker == 0xff);
            if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7)) continue;
            markerRead = true;
            break;
        }
    }
    if (!framed || scans == 0) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = walker.Position() - start;
    piece.type = "jpeg";
    piece.end = PieceEnd::EndMarker;
    piece.description = "jpeg, " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                        CountText(scans, "scan", "scans");
    return piece;
}
