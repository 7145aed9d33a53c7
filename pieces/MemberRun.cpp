// Runs of compressed members that follow each other without a gap: concatenated gzip files,
// block-compressed streams written frame by frame.
#include "PieceReaders.h"

LONGLONG ReadMemberRun(const PieceSource& source, LONGLONG start, const std::function<LONGLONG(LONGLONG)>& readMember,
                       Piece& piece, LONGLONG& count) {
    count = 0;
    LONGLONG position = start;
    // A run of members that each decode long (bzip2 streams of zeros) is stopped between two of
    // them as well as inside one.
    while (!source.Stopped() && !source.EnoughMembers(piece.memberStarts)) {
        const LONGLONG length = readMember(position);
        if (length <= 0) break;
        if (count > 0) piece.memberStarts.push_back(position);
        ++count;
        position += length;
    }
    return position - start;
}

std::string CountText(LONGLONG count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}
