// Resource ids: strings, dialogs, controls, icons and commands of Kelto.
#pragma once

// Dialog templates
#define IDD_ABOUTBOX 100
#define IDD_EXTRACT_DIALOG 102
#define IDD_GOTO_ADDRESS 103
#define IDD_PIECES 104

// Icons
#define IDR_MAINFRAME 128
#define IDI_HAND_LEFT 129
#define IDI_HAND_RIGHT 130

// Strings
#define IDS_ABOUTBOX 101
#define IDS_FILE_FILTER 102
#define IDS_EMPTY_FIELDS 103
#define IDS_INVALID_START 104
#define IDS_INVALID_END 105
#define IDS_NEGATIVE_ADDRESS 106
#define IDS_END_BELOW_START 107
#define IDS_RANGE_BEYOND_END 108
#define IDS_NO_SPACE_ON_TARGET 109
#define IDS_ZERO_LENGTH 110
#define IDS_OPEN_INPUT_FAILED 111
#define IDS_OPEN_OUTPUT_FAILED 112
#define IDS_INPUT_FILE_FAILED 113
#define IDS_NOT_ENOUGH_MEMORY 114
#define IDS_COPY_SUCCEEDED 115
#define IDS_OUTPUT_FILE_FAILED 116
#define IDS_SAME_FILE 117
#define IDS_CUT_SUCCEEDED 118
#define IDS_NO_ROOM_FOR_TAIL 119
#define IDS_TEMP_FILE_FAILED 120
#define IDS_START_BEYOND_END 121
#define IDS_HEXVIEW_FOLD 122
#define IDS_HEXVIEW_UNFOLD 123
#define IDS_ZERO_SIZED_FILE 124
#define IDS_PICK_START_HINT 125
#define IDS_PICK_END_HINT 126
#define IDS_INPUT_RESTORED 128
#define IDS_TAIL_IN_TWO_PARTS 129
#define IDS_RANGE_PLACE_CHANGED 130
#define IDS_INPUT_NOT_SHORTENED 131
#define IDS_SHIFT_STOPPED 132
#define IDS_REPLACE_OUTPUT 133
#define IDS_OUTPUT_EXISTS_KEPT 134
#define IDS_CUT_INTO_DEVICE 135
#define IDS_RANGE_TOO_LONG 136
// The hex view panel's own messages (128 to 139 are left to range extraction).
#define IDS_FIND_BAD_ESCAPE 140
#define IDS_GOTO_INVALID 141
#define IDS_GOTO_BEYOND_END 142
#define IDS_HEXVIEW_CANNOT_OPEN 143
#define IDS_HEXVIEW_RELOADED 145
#define IDS_NUMBER_READ_BEFORE_TEXT 146
#define IDS_FIND_NOT_FOUND 147
#define IDS_CANCELLED_INPUT_UNCHANGED 150
#define IDS_CANCELLED_INPUT_RESTORED 151
#define IDS_PHASE_COPYING 152
#define IDS_PHASE_FLUSHING 153
#define IDS_PHASE_RESERVING 154
#define IDS_PHASE_MOVING 155
#define IDS_PHASE_TRUNCATING 156
#define IDS_PHASE_RESTORING 157
#define IDS_STOP_FINISHING 158
#define IDS_STOP_UNDOING 159
#define IDS_PROGRESS_BYTES 160
#define IDS_PROGRESS_TIME_LEFT 161
// A Cut complete but not flushed, and one whose output a power loss would take away.
#define IDS_CUT_NOT_FLUSHED 170
#define IDS_CUT_INTO_MEMORY 171
#define IDS_CUT_INTO_MEMORY_WARNING 172
// The journal of a Cut whose range is shorter than its stretch, and completing an interrupted Cut.
#define IDS_CUT_NEEDS_JOURNAL 175
#define IDS_INTERRUPTED_CUT_COMPLETED 176
#define IDS_JOURNAL_MISMATCH 177
#define IDS_COMPLETE_INTERRUPTED_CUT 178
#define IDS_JOURNAL_FAILED 179
// The hex view over files of any size: the clipboard's limit, bytes that cannot be read, a file
// that changed while shown, and the search's progress and failure.
#define IDS_CLIPBOARD_TOO_LARGE 180
#define IDS_HEXVIEW_UNREADABLE 181
#define IDS_HEXVIEW_FOLLOWED 182
#define IDS_PHASE_SEARCHING 183
#define IDS_FIND_READ_FAILED 184
// What Kelto trusts beside a file: a journal that is not its own, a journal's name taken, an
// interrupted Cut left for --recover, an output with a journal, the view's note, and a
// completion that stopped.
#define IDS_JOURNAL_UNTRUSTED 185
#define IDS_CUT_JOURNAL_NAME_TAKEN 186
#define IDS_RECOVER_FIRST 187
#define IDS_OUTPUT_HAS_JOURNAL 188
#define IDS_HEXVIEW_INTERRUPTED_CUT 189
// The Insert of a piece file in the dialog: its question, its success message (the engine
// reports it), and the piece field's label.
#define IDS_INSERT_QUESTION 190
#define IDS_INSERT_SUCCEEDED 191
#define IDS_PIECE_FILE_LABEL 192
// The Insert's engine: the question to put an interrupted Insert back (225 to 239 below).
#define IDS_PUT_BACK_INTERRUPTED_INSERT 194
#define IDS_RECOVERY_STOPPED 195
// A Cut into an output another user could take the range from.
#define IDS_CUT_INTO_SHARED_OUTPUT 196
// The hex view panel's line: a followed file that can be shown now, and a search stopped by Cancel.
// The panel's pieces list: a list out of date, the scan's phase, the list's column headings,
// its line, a scan that a read failure ended, and the list's name for a screen reader.
#define IDS_PIECES_OUT_OF_DATE 200
#define IDS_PHASE_SCANNING 201
#define IDS_PIECES_COLUMNS 202
#define IDS_PIECES_LISTED 203
#define IDS_PIECES_READ_FAILED 204
#define IDS_PIECES_ACCESSIBLE_NAME 205
#define IDS_USE_VALUE_AS_LENGTH 206
#define IDS_VALUE_AT_CARET 207
#define IDS_HEXVIEW_SHOWN_NOW 210
#define IDS_FIND_STOPPED 211
// kelto-cli --scan on a terminal: the file holds no piece it knows.
#define IDS_SCAN_FOUND_NOTHING 212
// The phase of a copy of the view's selection to the clipboard, in the progress window.
#define IDS_PHASE_COPYING_SELECTION 214
// The tooltip of the map beside the hex view: a row's bytes and what they are like, bytes that
// could not be read, and a picture from samples.
#define IDS_MAP_SLICE 215
#define IDS_MAP_UNREADABLE 216
#define IDS_MAP_SAMPLED 217
// What a screen reader names the hex view and the two icon-only pick buttons by.
#define IDS_HEXVIEW_ACCESSIBLE_NAME 220
#define IDS_PICK_START_ACCESSIBLE_NAME 221
#define IDS_PICK_END_ACCESSIBLE_NAME 222
// The Insert's phases, stops, failures, refusals and recovery.
#define IDS_PHASE_OPENING_GAP 225
#define IDS_PHASE_MOVING_UP 226
#define IDS_PHASE_WRITING_PIECE 227
#define IDS_INSERT_STOP_FINISHING 228
#define IDS_INSERT_UNDONE 229
#define IDS_RECOVER_INSERT_FIRST 230
#define IDS_INSERT_BYTES_APART 231
#define IDS_INSERT_GAP_STOPPED 232
#define IDS_INSERT_NOT_FLUSHED 233
#define IDS_PIECE_CHANGED 234
#define IDS_PIECE_UNUSABLE 235
#define IDS_HEXVIEW_INTERRUPTED_INSERT 236
#define IDS_PIECE_HAS_JOURNAL 237
#define IDS_INSERT_NEEDS_JOURNAL 238
#define IDS_INTERRUPTED_INSERT_PUT_BACK 239

// Controls of the main dialog
#define IDC_INPUT_FILE 1000
#define IDC_BROWSE_INPUT 1001
#define IDC_OUTPUT_FILE 1002
#define IDC_BROWSE_OUTPUT 1003
#define IDC_MODE_COPY 1004
#define IDC_MODE_CUT 1005
#define IDC_START 1006
#define IDC_END 1007
#define IDC_END_ADDRESS 1008
#define IDC_END_OFFSET 1009
#define IDC_PROCEED 1010
#define IDC_HEXVIEW_TOGGLE 1011
#define IDC_HEXVIEW 1012
#define IDC_DIVIDER 1013
#define IDC_SEARCH_TEXT 1015
#define IDC_FIND_NEXT 1016
#define IDC_PICK_START 1017
#define IDC_PICK_END 1018
#define IDC_PANEL_HELP 1019
// The frames and labels that the main dialog's layout moves or widens (res/Dialogs.cpp)
#define IDC_PARAMETERS_BOX 1020
#define IDC_RANGE_BOX 1021
#define IDC_START_LABEL 1022
#define IDC_FIND_TEXT_LABEL 1023
#define IDC_MODE_INSERT 1024
#define IDC_OUTPUT_LABEL 1025
#define IDC_PIECES 1026

// Controls of the pieces list (template 104)
#define IDC_PIECES_LIST 1000
#define IDC_PIECES_STATUS 1001
#define IDC_USE_AS_RANGE 1002

// Controls of the Go to address box (template 103)
#define IDC_GOTO_ADDRESS 1000

// Controls of the About box
#define IDC_WEB_ADDRESS 1014
#define IDC_VERSION_LINE 1018

// The program's version record
#define VS_VERSION_INFO 1

// System menu
#define IDM_ABOUTBOX 0x0010
