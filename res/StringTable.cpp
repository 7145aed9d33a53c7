// The texts of the string table. They are shown to the user exactly as they stand here.
#include "StringTable.h"

#include "Resource.h"

namespace res {
namespace {

// Keeps the texts the program shows in one constant table and looks them up by the numbers that
// Resource.h defines. RegisterResources hands the address of FindString to the layer, and a call
// then walks kStrings until an entry carries the number asked for. What comes back is the raw
// text: places such as %1 are still in it, and filling them is left to whoever shows the message.
// The table is built from constants alone and is never written, so a lookup needs no set-up, no
// lock and no particular order of calls.
struct StringEntry {
    // One of the IDS_ numbers. It has the same type as the parameter of FindString, so the two
    // compare without a sign conversion. The numbers need to be unique among the strings only:
    // dialogs, icons and controls are numbered apart and overlap with them. 102, for example, is
    // IDS_FILE_FILTER here and IDD_EXTRACT_DIALOG among the dialog templates, and 128 is both
    // IDS_INPUT_RESTORED and IDR_MAINFRAME. Passing a number of the wrong kind therefore may find
    // an unrelated text instead of failing.
    unsigned id;
    // Points to a string literal, which lives as long as the program, so the entry owns nothing
    // and nobody may free or change the characters. Every entry in the table has a text that is
    // neither null nor empty. FindString relies on that: a null text here would look to its caller
    // like a number that is not in the table.
    const char* text;
};

// Entries may stand in any order. The numbers after % name arguments, not their order in the
// sentence: IDS_JOURNAL_MISMATCH uses %2 before %1 and repeats %1, so renumbering a text means
// changing its callers too. Some arguments must agree: in IDS_TAIL_IN_TWO_PARTS, %2 and %5 add up
// to %1, as 60 and 40 would to 100. Where 0x stands before a place, the argument must not bring
// its own prefix. Pieces of a split literal join without a gap, so the space before a closing
// quote separates two words.
const StringEntry kStrings[] = {
    {IDS_ABOUTBOX, "&About Kelto..."},
    {IDS_FILE_FILTER, "All Files (*.*)|*.*||"},
    {IDS_EMPTY_FIELDS, "Please enter all file names and start/end addresses or offset"},
    {IDS_INVALID_START, "Invalid value in Start Address field"},
    {IDS_INVALID_END, "Invalid value in End Address/Offset field"},
    {IDS_NEGATIVE_ADDRESS, "Addresses cannot be negative"},
    {IDS_END_BELOW_START, "The end address cannot lie below the start address"},
    {IDS_RANGE_BEYOND_END,
     "Either end address or offset points beyond the end of file. Range will be from start "
     "address to end of file."},
    {IDS_NO_SPACE_ON_TARGET, "Not enough space on target drive"},
    {IDS_ZERO_LENGTH,
     "The length ouf output is 0. Please specify another start address or another end "
     "address/offset."},
    {IDS_OPEN_INPUT_FAILED,
     "Failed to open input file. File may be read-only or in use by another application."},
    {IDS_OPEN_OUTPUT_FAILED,
     "Failed to open output file. File may be read-only, in use by another application or "
     "located on restricted network resource."},
    {IDS_INPUT_FILE_FAILED, "Failed to operate with input file. The file maybe corrupted."},
    {IDS_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {IDS_COPY_SUCCEEDED, "The range was successfuly copied to file %1"},
    {IDS_OUTPUT_FILE_FAILED,
     "Failed to operate with output file. The file maybe corrupted.\nIf it is located on "
     "network, there could be not enough space on target machine."},
    {IDS_SAME_FILE, "Input and output file cannot be same file"},
    {IDS_CUT_SUCCEEDED, "The range was successfuly cut to file %1"},
    {IDS_NO_ROOM_FOR_TAIL,
     "The requested range was copied to target file,\nhowever there is not enough room to  "
     "modifiy the source file"},
    {IDS_TEMP_FILE_FAILED, "Could not create temporary file"},
    {IDS_START_BEYOND_END, "Start address beyond the end of file"},
    {IDS_HEXVIEW_FOLD, "<< Hex view"},
    {IDS_HEXVIEW_UNFOLD, "Hex view >>"},
    {IDS_ZERO_SIZED_FILE, "Cannot work with zero-sized file!"},
    {IDS_PICK_START_HINT, "Pick current selection start position in HexView as a start address"},
    {IDS_PICK_END_HINT, "Pick current selection start position in HexView as an end address"},
    {IDS_INPUT_RESTORED,
     "The input file was put back as it was before the Cut.\nThe range is also in the output file %1"},
    {IDS_TAIL_IN_TWO_PARTS,
     "The input file could neither be put back nor cut. Of the %1 bytes that followed the range, the "
     "first %2 now stand at addresses %3 to %4 of the input file, and the other %5 where they were, at "
     "addresses %6 to %7. The bytes between these two parts are left over.\nThe range is whole in the "
     "output file %8"},
    {IDS_RANGE_PLACE_CHANGED,
     "The input file could neither be put back nor cut. Its bytes at addresses %1 to %2 may no longer be "
     "the range; everything else in it is as it was.\nThe range is whole in the output file %3"},
    {IDS_INPUT_NOT_SHORTENED,
     "The input file could neither be put back nor shortened. The bytes that followed the range now "
     "stand at addresses %1 to %2, and the file still ends with %3 bytes left over, from address %4 "
     "on.\nThe range is whole in the output file %5"},
    {IDS_SHIFT_STOPPED,
     "The file system stopped while it moved the bytes that followed the range down by %2 bytes: from "
     "address %1 on, the input file may hold part of them at their new place and the rest at their old "
     "one.\nThe range is whole in the output file %3"},
    {IDS_REPLACE_OUTPUT,
     "The output file %1 already exists and holds %2 bytes.\nDo you want to replace it? Its bytes will be "
     "lost."},
    {IDS_OUTPUT_EXISTS_KEPT, "The output file already exists and --no-clobber keeps it: nothing was written."},
    {IDS_CUT_INTO_DEVICE,
     "A range can only be cut into a file: the output is a device, which would not keep the bytes "
     "that leave the input file. Choose an output file, or copy the range."},
    {IDS_RANGE_TOO_LONG,
     "The end address lies too far beyond the start address: the range would be longer than any file can be."},
    {IDS_FIND_BAD_ESCAPE,
     "\\x in the search text must be followed by two HEX digits, as in \\x1f. Write \\\\ for a "
     "backslash."},
    {IDS_GOTO_INVALID, "Invalid value in Go to address field"},
    {IDS_GOTO_BEYOND_END, "The address lies beyond the end of the data in the hex view"},
    {IDS_HEXVIEW_CANNOT_OPEN, "The hex view cannot show %1: %2"},
    {IDS_HEXVIEW_RELOADED, "%1 changed on the disk: the hex view shows it as it is now."},
    {IDS_NUMBER_READ_BEFORE_TEXT, "%1 '%2' is read as %3. Go on?"},
    {IDS_FIND_NOT_FOUND, "Not found. The next search starts at the top."},
    {IDS_CANCELLED_INPUT_UNCHANGED,
     "Cancelled. The input file is unchanged.\nThe output file %1 keeps what was copied into it so far."},
    {IDS_CANCELLED_INPUT_RESTORED,
     "Cancelled. The input file was put back as it was before the Cut.\nThe range is also in the output "
     "file %1"},
    {IDS_PHASE_COPYING, "Copying the range"},
    {IDS_PHASE_FLUSHING, "Flushing the output file to the disk"},
    {IDS_PHASE_RESERVING, "Reserving space in the input file"},
    {IDS_PHASE_MOVING, "Moving the bytes that follow the range"},
    {IDS_PHASE_TRUNCATING, "Truncating the input file"},
    {IDS_PHASE_RESTORING, "Putting the input file back as it was"},
    {IDS_STOP_FINISHING, "Cancelling: the input file has started changing, so the Cut is being finished."},
    {IDS_STOP_UNDOING, "Cancelling: the input file is being put back as it was."},
    {IDS_PROGRESS_BYTES, "%1 of %2"},
    {IDS_PROGRESS_TIME_LEFT, "Time left: %1"},
    {IDS_CLIPBOARD_TOO_LARGE,
     "The selection holds %1 bytes: the clipboard takes at most 67,108,864 (64 MiB). Nothing was copied.\n"
     "To take out a range this large, use it as the range and choose Proceed."},
    {IDS_HEXVIEW_UNREADABLE, "Some bytes of %1 could not be read (%2): they are shown as ??."},
    {IDS_HEXVIEW_FOLLOWED, "%1 changed on the disk while shown: the hex view shows it as it is now, %2 bytes."},
    {IDS_PHASE_SEARCHING, "Searching the file"},
    {IDS_FIND_READ_FAILED, "The search stopped: %1 could not be read at 0x%2 (%3)."},
    {IDS_CUT_NOT_FLUSHED,
     "The range was cut to file %1, but the input file could not be written to the disk: after a "
     "power loss it may not be as cut yet. The Cut is complete: do not cut the range again."},
    {IDS_CUT_INTO_MEMORY,
     "The output file %1 lies on a file system kept in memory (%2). The range that leaves the input file "
     "would exist only in memory until the output is copied elsewhere: a power loss or a restart would "
     "lose it.\nDo you want to cut it there?"},
    {IDS_CUT_INTO_MEMORY_WARNING,
     "warning: the output file %1 lies on a file system kept in memory (%2): the range that leaves the input "
     "file exists only in memory until the output is copied elsewhere"},
    {IDS_CUT_NEEDS_JOURNAL,
     "The range cannot be cut out of %1: a Cut of a range this short keeps a journal beside the input "
     "file, as %2, so that no byte is lost if the power fails, and that folder is not writable.\nMake "
     "the folder writable, or copy the range instead."},
    {IDS_INTERRUPTED_CUT_COMPLETED,
     "An interrupted Cut of %1 was completed from its journal %2: the range is out of the file."},
    {IDS_JOURNAL_MISMATCH,
     "The file %2 is the journal of a Cut, but it does not match %1: it was written for another file, "
     "or it is damaged. Nothing was changed.\nMove the journal away once you have checked %1."},
    {IDS_COMPLETE_INTERRUPTED_CUT,
     "A Cut of %1 was interrupted; its journal %2 holds what it needs to complete.\nDo you want to "
     "complete the interrupted Cut now?"},
    {IDS_JOURNAL_FAILED, "The journal kept beside the input file could not be written."},
    {IDS_JOURNAL_UNTRUSTED,
     "The file %2 beside %1 has the name of a Cut's journal, but it is not Kelto's own (%3): it was "
     "neither read nor changed, and %1 is taken as it is.\nMove %2 away once you have checked what it is."},
    {IDS_CUT_JOURNAL_NAME_TAKEN,
     "The range cannot be cut out of %1: a Cut of a range this short keeps a journal as %2, and that "
     "name is taken by a file that is not Kelto's own (%3). Nothing was changed.\nMove %2 away, or copy "
     "the range instead."},
    {IDS_RECOVER_FIRST,
     "A Cut of %1 was interrupted; its journal %2 holds what it needs to complete. Nothing was done.\n"
     "Complete the interrupted Cut first: kelto-cli --recover %1"},
    {IDS_OUTPUT_HAS_JOURNAL,
     "The output file %1 has the journal %2 of an interrupted Cut beside it: writing the range into it "
     "would empty a file whose Cut is not complete. Nothing was changed.\nComplete that Cut first, or "
     "choose another output file."},
    {IDS_HEXVIEW_INTERRUPTED_CUT,
     "%1 has an interrupted Cut beside it (%2): Proceed asks to complete it first."},
    {IDS_INSERT_QUESTION, "Insert the %1 bytes of %2 into %3 at %4?"},
    {IDS_INSERT_SUCCEEDED,
     "The %1 bytes of %2 were inserted into %3 at %4 (%5).\nThe bytes that stood there from that address "
     "on follow them: the file now holds %6 bytes."},
    {IDS_PIECE_FILE_LABEL, "Piece fi&le"},
    {IDS_RECOVERY_STOPPED,
     "The completion of the interrupted Cut of %1 was stopped: the file is not complete yet, and its "
     "journal %2 keeps what is left to do.\nRun the recovery again to complete it."},
    {IDS_CUT_INTO_SHARED_OUTPUT,
     "The range cannot be cut into %1: another user owns it or may write it, and could take the range's "
     "only copy from it. Nothing was changed.\nChoose an output file of your own that only you may write."},
    {IDS_HEXVIEW_SHOWN_NOW, "%1 can be shown now: the hex view shows it from its first byte."},
    {IDS_FIND_STOPPED, "The search was stopped at 0x%1. The next search goes on from there."},
    {IDS_PIECES_OUT_OF_DATE,
     "%1 has changed since this list was made: its pieces may lie elsewhere now. Press Pieces... to scan "
     "it again."},
    {IDS_PHASE_SCANNING, "Looking for known pieces in the file"},
    {IDS_PIECES_COLUMNS, "Type\nStart\nLength\nDescription"},
    {IDS_PIECES_LISTED, "%1 pieces in %2."},
    {IDS_PIECES_READ_FAILED, "%1 pieces in %2 before a read failed (%3): more may follow."},
    {IDS_PIECES_ACCESSIBLE_NAME, "Pieces found in the file"},
    {IDS_USE_VALUE_AS_LENGTH, "Use value as length"},
    {IDS_VALUE_AT_CARET, "%1: %2 (0x%3)"},
    {IDS_SCAN_FOUND_NOTHING, "No known piece was found in %1."},
    {IDS_PHASE_COPYING_SELECTION, "Reading the selection for the clipboard"},
    {IDS_MAP_SLICE, "Bytes 0x%1 to 0x%2 (%3 to %4): %5"},
    {IDS_MAP_UNREADABLE, "bytes that cannot be read"},
    {IDS_MAP_SAMPLED, "sampled"},
    {IDS_HEXVIEW_ACCESSIBLE_NAME, "Hex view of the input file"},
    {IDS_PICK_START_ACCESSIBLE_NAME, "Pick start address"},
    {IDS_PICK_END_ACCESSIBLE_NAME, "Pick end address"},
    {IDS_PUT_BACK_INTERRUPTED_INSERT,
     "An Insert into %1 was interrupted; its journal %2 holds what it needs to put the file back as it "
     "was.\nDo you want to put it back now? The piece is still whole in its own file."},
    {IDS_PHASE_OPENING_GAP, "Opening a gap in the input file"},
    {IDS_PHASE_MOVING_UP, "Moving the bytes from the start address up"},
    {IDS_PHASE_WRITING_PIECE, "Writing the piece into the input file"},
    {IDS_INSERT_STOP_FINISHING, "Cancelling: the input file has started changing, so the Insert is being finished."},
    {IDS_INSERT_UNDONE, "The input file is as it was before the Insert: no byte of the piece %1 is in it."},
    {IDS_RECOVER_INSERT_FIRST,
     "An Insert into %1 was interrupted; its journal %2 holds what it needs to put the file back. Nothing "
     "was done.\nPut the file back first: kelto-cli --recover %1"},
    {IDS_INSERT_BYTES_APART,
     "The input file could neither be put back nor completed. Its bytes before address %1 are where they "
     "were. Of the %2 bytes that stood from there on, the first %3 are still at addresses %1 to %4, and "
     "the other %5 now stand %6 bytes higher, at addresses %7 to %8; the bytes between these two parts "
     "are left over.\nThe piece is whole in %9"},
    {IDS_INSERT_GAP_STOPPED,
     "The file system stopped while it moved the bytes from address %1 on up by %2 bytes, and they could "
     "not be found again: from address %1 on, the input file may hold part of them at their new place "
     "and the rest at their old one, with a gap of %2 bytes between.\nThe piece is whole in %3"},
    {IDS_INSERT_NOT_FLUSHED,
     "The piece %1 was inserted, but the input file could not be written to the disk: after a power "
     "loss it may not be as inserted yet. The Insert is complete: do not insert the piece again."},
    {IDS_PIECE_CHANGED,
     "The piece %1 changed its size while it was read (%2 bytes, then %3): another program is writing "
     "it. Nothing of it was inserted."},
    {IDS_PIECE_UNUSABLE,
     "The piece %1 cannot be inserted: it is %2. Choose a regular file with at least one byte in it."},
    {IDS_HEXVIEW_INTERRUPTED_INSERT,
     "%1 has an interrupted Insert beside it (%2): Proceed asks to put it back first."},
    {IDS_PIECE_HAS_JOURNAL,
     "The piece %1 has the journal %2 of an interrupted Cut or Insert beside it: its bytes may not be "
     "what they were. Nothing was changed.\nComplete or put back that command first, or choose another "
     "piece."},
    {IDS_INSERT_NEEDS_JOURNAL,
     "The piece cannot be inserted into %1: an Insert keeps a journal beside the input file, as %2, so "
     "that no byte is lost if the power fails, and %3. Nothing was changed.\nMove %2 away or make the "
     "folder writable."},
    {IDS_INTERRUPTED_INSERT_PUT_BACK,
     "An interrupted Insert into %1 was undone from its journal %2: the file is as it was before it."},
};

}  // namespace

// Returns the text of the first entry with this number, or nullptr if there is none.
// FindString(102) passes the entry for 101, matches the second one and returns the file filter,
// whose bars separate a description from its pattern and whose double bar ends the list. Some
// other texts have an inner form that their users depend on as well: IDS_PIECES_COLUMNS holds four
// headings parted by line breaks, and an & marks the access key in a label such as
// IDS_PIECE_FILE_LABEL. The pointer stays valid for the whole run, so a caller may keep it without
// copying. RegisterResources stores this function's address, so its signature has to keep fitting
// that field.
const char* FindString(unsigned id) {
    // The scan is linear because the table is neither dense nor sorted. The entries for 180 to 184
    // stand before the one for 170, 210 and 211 stand before 200, and 194 follows 222. A binary
    // search would miss some of these unless the table were sorted first, and using the number as
    // an index would fail on the gaps. The cost grows with the position: 101 is found at the first
    // entry, while 239, the last, is compared with the whole table. The reference avoids copying
    // each entry.
    for (const StringEntry& entry : kStrings) {
        // The first match ends the search, so if two entries had the same number the later one
        // would never be shown, and the compiler would not report it. Check Resource.h for a free
        // number before adding a text; its comments also set some ranges aside, such as 128 to 139
        // for range extraction. The stored pointer is returned as it is, so two calls with the
        // same number give the same address.
        if (entry.id == id) return entry.text;
    }
    // Reached only after every entry has been compared. The numbers have gaps, so a value between
    // two valid ones can end here: 127 lies between IDS_PICK_END_HINT (126) and IDS_INPUT_RESTORED
    // (128) but has no entry. The same happens to a new IDS_ number that was defined in Resource.h
    // without a line in the table, which still compiles. The null is the only sign of this, with
    // no substitute text, so a caller has to test for it before reading any characters.
    return nullptr;
}

}  // namespace res
