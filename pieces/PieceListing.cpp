// The listed line of a piece, as kelto-cli --scan prints it and the panel's pieces list copies it.
#include "PieceListing.h"

#include <cstdio>

// Joins start, length, type and description with tabs and ends with a newline. Only the
// description is escaped, so its own tabs and newlines cannot split the line.
std::string ListedLine(const Piece& piece) {
    std::string line = std::to_string(piece.start) + "\t" + std::to_string(piece.length) + "\t" + piece.type + "\t";
    for (const char c : piece.description) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8, are not negative and taken for
        // control characters below.
        const unsigned char byte = static_cast<unsigned char>(c);
        // The backslash is doubled so that a real tab (\t) differs from a backslash followed by t
        // (\\t).
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    switch (piece.end) {
        case PieceEnd::Header: line += " (length from header)"; break;
        case PieceEnd::EndMarker: line += " (through end marker)"; break;
        case PieceEnd::Decoded: line += " (decoded to end)"; break;
        case PieceEnd::LastRecord: line += " (through last record)"; break;
        case PieceEnd::Unsaid: break;
    }
    return line + "\n";
}
