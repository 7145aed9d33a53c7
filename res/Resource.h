// Resource ids: strings, dialogs, controls, icons and commands of Kelto.
#pragma once

// Dialog templates
#define IDD_ABOUTBOX 100
#define IDD_EXTRACT_DIALOG 102
#define IDD_GOTO_ADDRESS 103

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
#define IDS_TAIL_KEPT_IN_FILE 127
// The hex view panel's own messages (128 to 139 are left to range extraction).
#define IDS_FIND_BAD_ESCAPE 140
#define IDS_GOTO_INVALID 141
#define IDS_GOTO_BEYOND_END 142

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

// Controls of the Go to address box (template 103)
#define IDC_GOTO_ADDRESS 1000

// Controls of the About box
#define IDC_WEB_ADDRESS 1014
#define IDC_VERSION_LINE 1018

// The program's version record
#define VS_VERSION_INFO 1

// System menu
#define IDM_ABOUTBOX 0x0010
