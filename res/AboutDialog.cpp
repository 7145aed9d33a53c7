// The About box: the program's icon, its name and version, the rights notice, what it is for,
// the credits and the maker's web address.
#include "AboutDialog.h"

#include "Resource.h"

namespace res {
namespace {

constexpr int kOkId = 1;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kText = kChild | SS_LEFT | WS_GROUP;

const DialogItemTemplate kAboutBoxItems[] = {
    // An icon static names its icon by number.
    {ControlClass::Static, IDC_STATIC, "#128", 11, 17, 20, 20, kChild | SS_ICON},
    // The four numbers of the file version take the places of the %d.
    {ControlClass::Static, IDC_VERSION_LINE, "Kelto Version %d.%d.%d.%d", 40, 10, 119, 8,
     kText | SS_NOPREFIX},
    {ControlClass::Static, IDC_STATIC, "Copyright (C) 2006 The Kelto authors", 40, 25, 144, 8,
     kText},
    {ControlClass::Button, kOkId, "OK", 178, 7, 50, 16,
     kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlClass::Static, IDC_WEB_ADDRESS, kWebAddress, 41, 80, 61, 8, kText},
    {ControlClass::Static, IDC_STATIC,
     "Utility to copy or cut the specified range of bytes to file.  Useful to extract the known "
     "data from the binary containers :)",
     41, 41, 187, 31, kText | SS_SUNKEN},
    {ControlClass::Static, IDC_STATIC,
     "Credits:\n"
     "The hex view control: with thanks to its authors.\n"
     "The hyperlink label: with thanks to its authors.",
     40, 94, 188, 34, kText},
};

}  // namespace

const DialogTemplate kAboutBoxTemplate = {
    IDD_ABOUTBOX,
    "About Kelto...",
    235,
    135,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
    0,
    "MS Shell Dlg",
    8,
    kAboutBoxItems,
    sizeof(kAboutBoxItems) / sizeof(kAboutBoxItems[0]),
};

}  // namespace res
