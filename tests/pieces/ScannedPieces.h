// What the recogniser's tests share: fixtures made by each format's own tool in a folder, a scan
// of a file, and the pieces it lists as start, length and type.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceScanner.h"
#include "TestFiles.h"

namespace testsupport {

// Runs a shell command in `folder`, the system's tools of /usr/sbin on the path too; the tools
// come from scripts/install-deps.
inline void RunTool(const TempFolder& folder, const std::string& command) {
    const std::string line =
        "cd '" + folder.Path() + "' && export PATH=\"$PATH:/usr/sbin:/sbin\" && { " + command + " ; } >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << "failed (is the tool installed? scripts/install-deps): " << command;
}

inline ScanOutcome Scan(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    ScanOutcome outcome = ScanFile(file);
    CloseHandle(file);
    EXPECT_EQ(outcome.error, 0);
    return outcome;
}

struct Found {
    LONGLONG start;
    LONGLONG length;
    std::string type;
    bool operator==(const Found& other) const {
        return start == other.start && length == other.length && type == other.type;
    }
};

inline std::ostream& operator<<(std::ostream& stream, const Found& found) {
    return stream << found.type << " at " << found.start << " length " << found.length;
}

inline std::vector<Found> Listed(const ScanOutcome& outcome) {
    std::vector<Found> found;
    for (const Piece& piece : outcome.pieces) found.push_back({piece.start, piece.length, piece.type});
    return found;
}

inline void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Where `inner` lies in `outer` (stored as it is), or npos.
inline std::size_t Find(const Bytes& outer, const Bytes& inner) {
    const auto at = std::search(outer.begin(), outer.end(), inner.begin(), inner.end());
    return at == outer.end() ? std::string::npos : static_cast<std::size_t>(at - outer.begin());
}

}  // namespace testsupport
