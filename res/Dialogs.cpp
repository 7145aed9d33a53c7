// The dialog templates of the program.
#include "DialogTemplate.h"

#include "AboutDialog.h"
#include "Resource.h"
#include "Resources.h"

namespace res {
namespace {

// The Close button carries the cancel command (IDCANCEL) that ends a dialog; OK carries IDOK.
constexpr int kCancelId = 2;
// In this file only the Go to address box uses this id. The main dialog's default button carries
// IDC_PROCEED instead, so that dialog has no control that sends IDOK.
constexpr int kOkId = 1;

// Controls built on this start out shown. The divider IDC_DIVIDER spells out WS_CHILD alone and so
// starts hidden.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kEdit = kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// BS_PUSHBUTTON is zero, so BS_ICON can be added to this value for the two pick buttons. The
// button type is a number in the low bits, not a set of flags, which is why radio buttons, group
// boxes and default buttons start from kChild.
constexpr std::uint32_t kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// WS_GROUP makes each label begin a new group. The "Start &address" label thus ends the group of
// the Copy and Cut radio buttons, which keeps their choice apart from the End address and Offset
// pair.
constexpr std::uint32_t kLabel = kChild | SS_LEFT | WS_GROUP;

// The main dialog. The controls below the divider 1013 form the hex view panel.
const DialogItemTemplate kExtractDialogItems[] = {
    {ControlClass::Static, IDC_STATIC, "&Input file", 7, 9, 30, 8, kLabel},
    {ControlClass::Edit, IDC_INPUT_FILE, "", 50, 7, 193, 14, kEdit},
    {ControlClass::Button, IDC_BROWSE_INPUT, "...", 251, 7, 26, 14, kPush},
    // The second file's label: "Piece fi&le" (192) while Insert is chosen.
    {ControlClass::Static, IDC_OUTPUT_LABEL, "&Output file", 7, 31, 40, 8, kLabel},
    {ControlClass::Edit, IDC_OUTPUT_FILE, "", 50, 29, 193, 14, kEdit},
    {ControlClass::Button, IDC_BROWSE_OUTPUT, "...", 251, 30, 26, 14, kPush},
    {ControlClass::Button, IDC_MODE_COPY, "&Copy range to file", 22, 64, 73, 10,
     kChild | BS_AUTORADIOBUTTON | WS_GROUP},
    {ControlClass::Button, IDC_MODE_CUT, "Cu&t range to file", 22, 81, 68, 10,
     kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Button, IDC_MODE_INSERT, "I&nsert range from file", 22, 98, 88, 10,
     kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Static, IDC_START_LABEL, "Start &address", 130, 65, 44, 8, kLabel},
    {ControlClass::Edit, IDC_START, "", 185, 62, 57, 14, kEdit},
    {ControlClass::Button, IDC_END_ADDRESS, "&End address", 130, 81, 55, 10,
     kChild | BS_AUTORADIOBUTTON | WS_GROUP},
    {ControlClass::Button, IDC_END_OFFSET, "O&ffset", 130, 92, 37, 10,
     kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Edit, IDC_END, "", 185, 84, 57, 14, kEdit},
    {ControlClass::Button, IDC_PROCEED, "&Proceed", 168, 149, 50, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Static, IDC_STATIC,
     "Addresses may be in HEX or DEC format. Please enter the HEX numbers as \"0x000...\".\n",
     22, 115, 237, 20, kLabel},
    {ControlClass::Button, kCancelId, "Close", 227, 149, 50, 14, kPush},
    {ControlClass::Button, IDC_PARAMETERS_BOX, "Parameters", 7, 49, 270, 87, kChild | BS_GROUPBOX},
    {ControlClass::Button, IDC_HEXVIEW_TOGGLE, "Hex view >>", 7, 149, 50, 14, kPush},
    {ControlClass::Edit, IDC_HEXVIEW, "", 1, 173, 282, 82, kEdit | ES_MULTILINE},
    {ControlClass::Static, IDC_DIVIDER, "", 7, 171, 270, 1, WS_CHILD | SS_BLACKFRAME},
    {ControlClass::Button, IDC_RANGE_BOX, "Range:", 123, 54, 148, 56, kChild | BS_GROUPBOX},
    {ControlClass::Static, IDC_PANEL_HELP,
     "Select input file using [...] button to see its contents here (works only if Hex viewer "
     "is open). Files of any size are shown as they are on the disk.",
     0, 276, 283, 17, kLabel},
    {ControlClass::Edit, IDC_SEARCH_TEXT, "", 36, 259, 139, 14, kEdit},
    {ControlClass::Button, IDC_FIND_NEXT, "&Find next", 233, 259, 50, 14, kPush},
    {ControlClass::Button, IDC_PIECES, "Pieces...", 179, 259, 50, 14, kPush},
    {ControlClass::Static, IDC_FIND_TEXT_LABEL, "Find &text:", 2, 262, 32, 8, kLabel},
    {ControlClass::Button, IDC_PICK_START, "Button2", 245, 62, 20, 14, kPush | BS_ICON},
    {ControlClass::Button, IDC_PICK_END, "Button2", 245, 84, 20, 14, kPush | BS_ICON},
};

// How the main dialog grows beyond its template, which is its smallest size (the user can make
// it larger, never smaller, except where the screen's work area is lower than the template: then
// it opens as low as the work area, and the hex view is lower). The edges of each control that
// follow the dialog's right or bottom edge; a control not named here keeps its place and size.
// The extra width goes to the two file fields, the view, the search text and the status line;
// what stands right of them moves along. The extra height goes to the view alone while the panel
// is unfolded: nothing above the divider follows the bottom edge, so the folded dialog (which
// ends at the divider's top) is as low at any width.
const DialogItemLayout kExtractDialogLayout[] = {
    {IDC_INPUT_FILE, kGrowsWide},
    {IDC_BROWSE_INPUT, kMovesRight},
    {IDC_OUTPUT_FILE, kGrowsWide},
    {IDC_BROWSE_OUTPUT, kMovesRight},
    {IDC_PARAMETERS_BOX, kGrowsWide},
    // The range's frame and all that it holds stay at the right end of the parameters.
    {IDC_RANGE_BOX, kMovesRight},
    {IDC_START_LABEL, kMovesRight},
    {IDC_START, kMovesRight},
    {IDC_PICK_START, kMovesRight},
    {IDC_END_ADDRESS, kMovesRight},
    {IDC_END_OFFSET, kMovesRight},
    {IDC_END, kMovesRight},
    {IDC_PICK_END, kMovesRight},
    {IDC_PROCEED, kMovesRight},
    {kCancelId, kMovesRight},
    {IDC_DIVIDER, kGrowsWide},
    // The panel: the view takes the extra height, the search row and the status line below it
    // move down.
    {IDC_HEXVIEW, kGrowsWide | kGrowsTall},
    {IDC_FIND_TEXT_LABEL, kMovesDown},
    {IDC_SEARCH_TEXT, kGrowsWide | kMovesDown},
    {IDC_FIND_NEXT, kMovesRight | kMovesDown},
    {IDC_PIECES, kMovesRight | kMovesDown},
    {IDC_PANEL_HELP, kGrowsWide | kMovesDown},
};

// The hex view's Go to address box (Ctrl+G).
const DialogItemTemplate kGoToAddressItems[] = {
    {ControlClass::Static, IDC_STATIC, "&Address (DEC, or HEX as \"0x...\"):", 7, 7, 150, 8, kLabel},
    {ControlClass::Edit, IDC_GOTO_ADDRESS, "", 7, 18, 150, 14, kEdit},
    {ControlClass::Button, kOkId, "OK", 53, 40, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button, kCancelId, "Cancel", 107, 40, 50, 14, kPush},
};

// The panel's pieces list, a modeless window beside the main dialog (Pieces..., Ctrl+P). The
// list takes the extra width and height; its line and the buttons stay at the bottom.
const DialogItemTemplate kPiecesItems[] = {
    {ControlClass::ListView, IDC_PIECES_LIST, "", 7, 7, 306, 130,
     kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA},
    {ControlClass::Static, IDC_PIECES_STATUS, "", 7, 142, 190, 16, kLabel},
    {ControlClass::Button, IDC_USE_AS_RANGE, "&Use as range", 203, 143, 56, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button, kCancelId, "Close", 263, 143, 50, 14, kPush},
};

const DialogItemLayout kPiecesLayout[] = {
    {IDC_PIECES_LIST, kGrowsWide | kGrowsTall},
    {IDC_PIECES_STATUS, kGrowsWide | kMovesDown},
    {IDC_USE_AS_RANGE, kMovesRight | kMovesDown},
    {kCancelId, kMovesRight | kMovesDown},
};

const DialogTemplate kTemplates[] = {
    {IDD_EXTRACT_DIALOG, "Kelto", 284, 294,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT |
         DS_FIXEDSYS,
     WS_EX_APPWINDOW, "MS Shell Dlg", 8, kExtractDialogItems,
     sizeof(kExtractDialogItems) / sizeof(kExtractDialogItems[0]), kExtractDialogLayout,
     sizeof(kExtractDialogLayout) / sizeof(kExtractDialogLayout[0])},
    {IDD_GOTO_ADDRESS, "Go to address", 164, 61,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0,
     "MS Shell Dlg", 8, kGoToAddressItems,
     sizeof(kGoToAddressItems) / sizeof(kGoToAddressItems[0])},
    {IDD_PIECES, "Pieces", 320, 164,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS, 0,
     "MS Shell Dlg", 8, kPiecesItems, sizeof(kPiecesItems) / sizeof(kPiecesItems[0]), kPiecesLayout,
     sizeof(kPiecesLayout) / sizeof(kPiecesLayout[0])},
};

}  // namespace

// Returns a pointer to a constant with static lifetime, so callers neither free it nor copy it.
// For example, 103 matches the second entry of the table, 100 is found only by the separate About
// box test, and 101, which is a string id, gives nullptr.
const DialogTemplate* FindDialogTemplate(unsigned id) {
    for (const DialogTemplate& dialog : kTemplates) {
        // The address stays valid after the return because the loop variable is a reference to the
        // table's entry; with a copy it would point to a dead local.
        if (dialog.id == id) return &dialog;
    }
    // The About box's template is defined in AboutDialog.cpp and is not an entry of kTemplates, so
    // it needs its own test.
    if (id == kAboutBoxTemplate.id) return &kAboutBoxTemplate;
    return nullptr;
}

}  // namespace res
