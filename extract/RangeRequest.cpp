// Validation of the range request: the tests before any file is opened.
#include "RangeRequest.h"

#include <algorithm>
#include <cerrno>

#include "CutInPlace.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "Files.h"
#include "InsertPiece.h"
#include "Messages.h"
#include "Paths.h"
#include "Resource.h"

namespace {

// A bare file name completed with the current directory; any other name as it is.
std::string CompletedFileName(const std::string& path) {
    if (PathIsNetworkPathA(path.c_str()) || !PathIsFileSpecA(path.c_str())) return path;
    char directory[kPathBufferLength];
    const DWORD length = GetCurrentDirectoryA(kPathBufferLength, directory);
    // A current directory that cannot be read or does not fit leaves the name bare; a bare
    // name still names the file in the current directory.
    if (length == 0 || length >= kPathBufferLength) return path;
    if (PathAddBackslashA(directory) == nullptr) return path;
    return directory + path;
}

bool IsAnswered(const ExtractMessage& question, const std::vector<ExtractMessage>& answeredYes) {
    return std::any_of(answeredYes.begin(), answeredYes.end(), [&](const ExtractMessage& answered) {
        return answered.stringId == question.stringId && !answered.values.empty() && !question.values.empty() &&
               answered.values[0] == question.values[0];
    });
}

// The validation ended with `message` before the range was complete.
RangeValidation Stopped(RangeValidation validation, ExtractMessage message) {
    validation.message = std::move(message);
    return validation;
}

RangeValidation Refused(RangeValidation validation, UINT messageId) {
    return Stopped(std::move(validation), ExtractMessage{messageId, {}, MessageKind::RefusedEntry});
}

}  // namespace

std::string NumberReadBeforeText(const std::string& text) {
    const std::size_t length = ConvertedNumberLength(text.c_str(), STIF_SUPPORT_HEX);
    if (length == 0 || text.find_first_not_of(" \t", length) == std::string::npos) return std::string();
    LONGLONG value = 0;
    StrToInt64ExA(text.c_str(), STIF_SUPPORT_HEX, &value);
    const std::size_t digits = text.find_first_not_of(" \t");  // the number as written, without blanks
    const std::string number = text.substr(digits, length - digits);
    const std::string decimal = std::to_string(value);
    return number.find_first_of("xX") != std::string::npos ? number + " (" + decimal + ")" : decimal;
}

bool HasEnoughFreeSpace(const std::string& drive, ULONGLONG bytes) {
    ULONGLONG freeBytes = 0;
    if (!GetDiskFreeSpaceExA(drive.c_str(), &freeBytes, nullptr, nullptr)) return false;
    return freeBytes >= bytes;
}

namespace {

// What makes `piece` unfit to be inserted ("empty", "a folder", ...), or nothing. A missing piece
// is the command's to tell, with the system's reason.
std::optional<std::string> PieceUnusable(const PathStatus& piece, const std::string& path) {
    switch (piece.kind) {
        case PathStatus::Kind::Missing: return std::nullopt;
        case PathStatus::Kind::RegularFile: return piece.size == 0 ? std::optional<std::string>("empty") : std::nullopt;
        case PathStatus::Kind::Device: return std::string("a device, not a regular file");
        case PathStatus::Kind::Other: break;
    }
    static_cast<void>(path);
    return std::string("not a regular file");
}

// The Insert's tests: see ValidateRangeRequest.
RangeValidation ValidateInsertRequest(const RangeRequest& request, const std::vector<ExtractMessage>& answeredYes) {
    RangeValidation validation;
    validation.inputPath = request.m_strInputFile;
    validation.outputPath = request.m_strOutputFile;
    if (request.m_strInputFile.empty() || request.m_strOutputFile.empty() || request.m_strStart.empty()) {
        return Refused(validation, IDS_EMPTY_FIELDS);
    }
    const PathStatus input = GetPathStatus(request.m_strInputFile.c_str());
    if (request.m_strInputFile == request.m_strOutputFile ||
        input.IsSameFileAs(GetPathStatus(request.m_strOutputFile.c_str()))) {
        return Refused(validation, IDS_SAME_FILE);
    }
    validation.inputPath = CompletedFileName(request.m_strInputFile);
    validation.outputPath = CompletedFileName(request.m_strOutputFile);

    const CutJournalCheck inputJournal = CheckCutJournal(validation.inputPath);
    if (inputJournal.finding == JournalFinding::Interrupted) {
        ExtractMessage question = InterruptedJournalQuestion(validation.inputPath, inputJournal);
        if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
    }
    if (inputJournal.finding == JournalFinding::Mismatch && !inputJournal.messages.empty()) {
        return Stopped(validation, inputJournal.messages.front());
    }
    // A piece whose own Cut or Insert is not complete holds bytes that may not be its own.
    const JournalFinding pieceJournal = CheckCutJournal(validation.outputPath).finding;
    if (pieceJournal == JournalFinding::Interrupted || pieceJournal == JournalFinding::Mismatch) {
        return Stopped(validation, ExtractMessage{IDS_PIECE_HAS_JOURNAL,
                                                  {validation.outputPath, CutJournalPath(validation.outputPath)},
                                                  MessageKind::RefusedEntry});
    }

    LONGLONG start = 0;
    if (!StrToInt64ExA(request.m_strStart.c_str(), STIF_SUPPORT_HEX, &start)) return Refused(validation, IDS_INVALID_START);
    if (start < 0) return Refused(validation, IDS_NEGATIVE_ADDRESS);

    const PathStatus piece = GetPathStatus(validation.outputPath.c_str());
    if (const std::optional<std::string> why = PieceUnusable(piece, validation.outputPath)) {
        return Stopped(validation,
                       ExtractMessage{IDS_PIECE_UNUSABLE, {validation.outputPath, *why}, MessageKind::RefusedEntry});
    }
    // An Insert grows its input: a device, a folder or a FIFO cannot be.
    if (input.kind != PathStatus::Kind::Missing && input.kind != PathStatus::Kind::RegularFile) {
        return Stopped(validation,
                       ExtractMessage{IDS_OPEN_INPUT_FAILED, {}, MessageKind::Failure, EINVAL, ExtractFile::Input});
    }
    if (input.kind == PathStatus::Kind::RegularFile) {
        const LONGLONG size =
            inputJournal.finding == JournalFinding::Interrupted ? inputJournal.sizeOnceCompleted : input.size;
        // Equal to the size appends; an empty input takes a piece at 0.
        if (start > size) return Refused(validation, IDS_START_BEYOND_END);
        if (std::optional<ExtractMessage> refusal = InsertJournalRefusal(validation.inputPath, inputJournal)) {
            if (inputJournal.finding == JournalFinding::Untrusted) validation.notes = inputJournal.messages;
            return Stopped(validation, std::move(*refusal));
        }
        // The piece's bytes and the journal's slots, on the input's file system.
        if (piece.kind == PathStatus::Kind::RegularFile && !PathIsNetworkPathA(validation.inputPath.c_str())) {
            const ULONGLONG needed =
                static_cast<ULONGLONG>(piece.size) + static_cast<ULONGLONG>(InsertJournalBytes(piece.size, size - start));
            if (!HasEnoughFreeSpace(PathGetLandingPlace(validation.inputPath), needed)) {
                return Refused(validation, IDS_NO_SPACE_ON_TARGET);
            }
        }
    }

    const std::string used = NumberReadBeforeText(request.m_strStart);
    if (!used.empty()) {
        ExtractMessage question{IDS_NUMBER_READ_BEFORE_TEXT, {"Start address", request.m_strStart, used},
                                MessageKind::Question};
        if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
    }

    ValidatedRange range;
    range.inputPath = validation.inputPath;
    range.outputPath = validation.outputPath;
    range.mode = kModeInsert;
    range.start = start;
    range.length = piece.size;
    validation.range = range;
    return validation;
}

}  // namespace

RangeValidation ValidateRangeRequest(const RangeRequest& request, const OutputTarget& target,
                                     const std::vector<ExtractMessage>& answeredYes) {
    if (request.m_nMode == kModeInsert) return ValidateInsertRequest(request, answeredYes);
    RangeValidation validation;
    validation.inputPath = request.m_strInputFile;
    validation.outputPath = request.m_strOutputFile;
    if (request.m_strInputFile.empty() || request.m_strOutputFile.empty() ||
        request.m_strStart.empty() || request.m_strEnd.empty()) {
        return Refused(validation, IDS_EMPTY_FIELDS);
    }
    // The same name, or two names of one file (./a.bin and a.bin, a hard or a symbolic link):
    // a.bin and A.bin are two files here. The lock taken when both are opened stays the second
    // guard. A stream is no file: it has no name to compare, complete or count free space for.
    const bool toStream = target.stream != INVALID_HANDLE_VALUE;
    const PathStatus input = GetPathStatus(request.m_strInputFile.c_str());
    if (!toStream && (request.m_strInputFile == request.m_strOutputFile ||
                      input.IsSameFileAs(GetPathStatus(request.m_strOutputFile.c_str())))) {
        return Refused(validation, IDS_SAME_FILE);
    }
    validation.inputPath = CompletedFileName(request.m_strInputFile);
    if (!toStream) validation.outputPath = CompletedFileName(request.m_strOutputFile);

    // A Cut of the input was interrupted: it is completed before the command, once the user
    // agrees; the other tests then see the file as cut. A journal beside it that does not match
    // stops the command before any file changes.
    const CutJournalCheck inputJournal = CheckCutJournal(validation.inputPath);
    if (inputJournal.finding == JournalFinding::Interrupted) {
        ExtractMessage question = InterruptedJournalQuestion(validation.inputPath, inputJournal);
        if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
    }
    if (inputJournal.finding == JournalFinding::Mismatch && !inputJournal.messages.empty()) {
        return Stopped(validation, inputJournal.messages.front());
    }
    // An output with a journal of Kelto's own beside it is a file whose Cut is not complete:
    // writing the range into it would empty it.
    if (!toStream) {
        const JournalFinding outputJournal = CheckCutJournal(validation.outputPath).finding;
        if (outputJournal == JournalFinding::Interrupted || outputJournal == JournalFinding::Mismatch) {
            return Stopped(validation, ExtractMessage{IDS_OUTPUT_HAS_JOURNAL,
                                                      {validation.outputPath, CutJournalPath(validation.outputPath)},
                                                      MessageKind::RefusedEntry});
        }
    }

    LONGLONG start = 0;
    if (!StrToInt64ExA(request.m_strStart.c_str(), STIF_SUPPORT_HEX, &start)) return Refused(validation, IDS_INVALID_START);
    LONGLONG end = 0;
    if (!StrToInt64ExA(request.m_strEnd.c_str(), STIF_SUPPORT_HEX, &end)) return Refused(validation, IDS_INVALID_END);
    if (start < 0 || end < 0) return Refused(validation, IDS_NEGATIVE_ADDRESS);

    LONGLONG length = end;
    if (request.m_nEndKind == kEndAddress) {
        if (end < start) return Refused(validation, IDS_END_BELOW_START);
        // The end address of the largest value with start 0 gives a length one beyond the
        // largest a file can have.
        length = static_cast<LONGLONG>(static_cast<ULONGLONG>(end) - static_cast<ULONGLONG>(start) + 1);
        if (length < 0) return Refused(validation, IDS_RANGE_TOO_LONG);
    }
    if (length <= 0) return Refused(validation, IDS_ZERO_LENGTH);

    // From here on the files decide, as the paths show them now. Every refusal comes before the
    // first question.
    const bool cut = request.m_nMode == kModeCut;
    // A Cut leaves the range only in its output: a device (/dev/null, a disk) does not keep it
    // as a file that can be read back, so the bytes that leave the input would be lost.
    const PathStatus output = toStream ? PathStatus() : GetPathStatus(validation.outputPath.c_str());
    if (!toStream && cut && output.kind == PathStatus::Kind::Device) return Refused(validation, IDS_CUT_INTO_DEVICE);
    // kelto-cli's --no-clobber keeps whatever has the output's name.
    if (!toStream && target.noClobber && output.kind != PathStatus::Kind::Missing) {
        return Refused(validation, IDS_OUTPUT_EXISTS_KEPT);
    }
    // A Cut shortens its input: a device, a folder or a FIFO cannot be, and the command would
    // fail as ftruncate does.
    if (cut && input.kind != PathStatus::Kind::Missing && input.kind != PathStatus::Kind::RegularFile) {
        return Stopped(validation,
                       ExtractMessage{IDS_OPEN_INPUT_FAILED, {}, MessageKind::Failure, EINVAL, ExtractFile::Input});
    }

    // The range against the input's size, the size the completion leaves where an interrupted
    // Cut is completed first. A range that runs past the end is shortened to it (the command
    // warns, 108), and the bytes written are those up to the end. A device's size is known only
    // once it is open: the command tests it.
    LONGLONG written = length;
    if (input.kind == PathStatus::Kind::RegularFile) {
        const LONGLONG size =
            inputJournal.finding == JournalFinding::Interrupted ? inputJournal.sizeOnceCompleted : input.size;
        if (start >= size) return Refused(validation, IDS_START_BEYOND_END);
        written = std::min(length, size - start);
        if (cut) {
            if (std::optional<ExtractMessage> refusal =
                    CutJournalRefusal(validation.inputPath, written, size - start - written, inputJournal)) {
                if (refusal->stringId == IDS_CUT_JOURNAL_NAME_TAKEN) validation.notes = inputJournal.messages;
                return Stopped(validation, std::move(*refusal));
            }
        }
    }
    // The range's only copy must not land where another user may read it and empty it.
    if (!toStream && cut && output.kind == PathStatus::Kind::RegularFile && output.othersMayTake) {
        return Stopped(validation,
                       ExtractMessage{IDS_CUT_INTO_SHARED_OUTPUT, {validation.outputPath}, MessageKind::RefusedEntry});
    }

    // The space is that of the place the output lands on, for the bytes that will be written. An
    // output that cannot be made there (a missing folder, a name too long) is refused when it is
    // created.
    if (!toStream && !PathIsNetworkPathA(validation.outputPath.c_str()) &&
        !HasEnoughFreeSpace(PathGetLandingPlace(validation.outputPath), static_cast<ULONGLONG>(written))) {
        return Refused(validation, IDS_NO_SPACE_ON_TARGET);
    }

    // The questions, once nothing is left that refuses.
    // A number with text after it is read up to the text: the user says whether that is meant.
    const std::pair<const char*, const std::string*> addresses[] = {
        {"Start address", &request.m_strStart},
        {request.m_nEndKind == kEndAddress ? "End address" : "Offset", &request.m_strEnd},
    };
    for (const auto& address : addresses) {
        const std::string used = NumberReadBeforeText(*address.second);
        if (used.empty()) continue;
        ExtractMessage question{IDS_NUMBER_READ_BEFORE_TEXT, {address.first, *address.second, used}, MessageKind::Question};
        if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
    }

    // A Cut whose output is kept in memory while the input is on a disk: the range would exist
    // only in memory once it has left the input.
    if (!toStream && cut) {
        const std::string memory = MemoryFileSystemName(validation.outputPath);
        if (!memory.empty() && MemoryFileSystemName(validation.inputPath).empty()) {
            ExtractMessage question{IDS_CUT_INTO_MEMORY, {validation.outputPath, memory}, MessageKind::Question};
            if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
        }
    }

    // The bytes of an output file that exists would be lost: the user says whether to replace
    // them. kelto-cli's --no-clobber never replaces one (refused above).
    if (!toStream && !target.noClobber && output.kind == PathStatus::Kind::RegularFile && output.size > 0) {
        ExtractMessage question{IDS_REPLACE_OUTPUT,
                                {validation.outputPath, GroupedDecimal(static_cast<ULONGLONG>(output.size))},
                                MessageKind::Question};
        if (!IsAnswered(question, answeredYes)) return Stopped(validation, std::move(question));
    }

    ValidatedRange range;
    range.inputPath = validation.inputPath;
    range.outputPath = validation.outputPath;
    range.mode = request.m_nMode;
    range.start = start;
    range.length = length;
    range.outputStream = target.stream;
    range.noClobber = target.noClobber;
    validation.range = range;
    return validation;
}
