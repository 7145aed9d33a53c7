// PDF: "%PDF-" and a version, then a body that ends with "startxref", the offset of a
// cross-reference section, and "%%EOF". An incremental update appends objects, a new section
// and another startxref … %%EOF, so a file may hold several. The piece ends at the %%EOF after
// the last startxref whose offset (counted from the piece's start) points before it at a
// cross-reference table ("xref") or stream (an object whose dictionary says /XRef) of this
// document, with the one end-of-line after it when present.
//
// A PDF keeps no length, so the reader searches forward, in bounded windows. It stops at the
// next "%PDF-" (another document), at the file's end, or after a consistent %%EOF that no
// update follows (what follows begins neither an object "N G obj" nor "xref"): the scan of
// arbitrary bytes after a PDF ends there.
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::size_t kWindow = 1 << 16;
constexpr std::size_t kOverlap = 16;  // longer than "startxref" and "%PDF-"

bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

// Passes white space in `text` from `at`.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// Passes digits in `text` from `at`; false when there are none or too many.
bool SkipNumber(std::string_view text, std::size_t& at, LONGLONG* value = nullptr) {
    const std::size_t first = at;
    LONGLONG number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - first < 18) {
        number = number * 10 + (text[at++] - '0');
    }
    if (value) *value = number;
    return at > first && (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at])));
}

// True when `text` begins (after white space) with an object's head "N G obj".
bool BeginsObject(std::string_view text) {
    std::size_t at = SkipSpace(text, 0);
    if (!SkipNumber(text, at)) return false;
    const std::size_t gap = at;
    at = SkipSpace(text, at);
    if (at == gap || !SkipNumber(text, at)) return false;
    const std::size_t second = at;
    at = SkipSpace(text, at);
    return at > second && text.substr(at, 3) == "obj";
}

// True when `text` begins (after white space) with a cross-reference table or an update.
bool BeginsSection(std::string_view text) { return text.substr(SkipSpace(text, 0), 4) == "xref" || BeginsObject(text); }

// True when the bytes at `offset` hold a cross-reference table, or an object whose dictionary
// names the /XRef type in its first bytes.
bool IsCrossReference(const PieceSource& source, LONGLONG offset) {
    char bytes[1024];
    const std::size_t got = source.Read(offset, bytes, sizeof bytes);
    const std::string_view text(bytes, got);
    if (text.substr(0, 4) == "xref") return true;
    return BeginsObject(text) && text.find("/XRef") != std::string_view::npos;
}

}  // namespace

std::optional<Piece> ReadPdf(const PieceSource& source, LONGLONG start) {
    char head[8];
    if (!source.ReadExactly(start, head, sizeof head) || std::string_view(head, 5) != "%PDF-") return std::nullopt;
    if (!std::isdigit(static_cast<unsigned char>(head[5])) || head[6] != '.' ||
        !std::isdigit(static_cast<unsigned char>(head[7]))) {
        return std::nullopt;
    }
    std::vector<char> window(kWindow + kOverlap);
    LONGLONG end = 0, updates = 0;
    for (LONGLONG base = start + 5; base < source.Size(); base += static_cast<LONGLONG>(kWindow)) {
        const std::size_t got = source.Read(base, window.data(), window.size());
        if (got == 0) break;
        const std::string_view text(window.data(), got);
        const std::size_t limit = std::min(got, kWindow);  // matches that begin in this window
        bool stop = false;
        for (std::size_t from = 0; from < limit && !stop;) {
            const std::size_t mark = text.find("startxref", from), other = text.find("%PDF-", from);
            if (other < limit && other < mark) {  // another document begins
                stop = true;
                break;
            }
            if (mark >= limit) break;
            from = mark + 1;
            // startxref, the offset and %%EOF, read afresh: they may pass the window's end.
            const LONGLONG markAt = base + static_cast<LONGLONG>(mark);
            char tail[64];
            const std::string_view after(tail, source.Read(markAt + 9, tail, sizeof tail));
            std::size_t at = SkipSpace(after, 0);
            LONGLONG offset = 0;
            if (at == 0 || !SkipNumber(after, at, &offset)) continue;
            at = SkipSpace(after, at);
            if (after.substr(at, 5) != "%%EOF") continue;
            at += 5;
            if (after.substr(at, 2) == "\r\n") {
                at += 2;
            } else if (at < after.size() && (after[at] == '\n' || after[at] == '\r')) {
                ++at;
            }
            if (offset < 8 || offset >= markAt - start || !IsCrossReference(source, start + offset)) continue;
            end = markAt + 9 + static_cast<LONGLONG>(at);
            ++updates;
            // Go on only when an update follows.
            char next[64];
            if (!BeginsSection(std::string_view(next, source.Read(end, next, sizeof next)))) stop = true;
        }
        if (stop) break;
    }
    if (end == 0) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = end - start;
    piece.type = "pdf";
    piece.end = PieceEnd::EndMarker;
    piece.description = "pdf " + std::string(head + 5, 3) + ", " + CountText(updates, "cross-reference section", "cross-reference sections");
    return piece;
}
