// Virtual key codes and the toolkit's key codes.
#include <wx/defs.h>

#include "Layer.h"

namespace layer {
namespace {

struct KeyPair {
    int toolkit;
    UINT virtualKey;
};

const KeyPair kKeys[] = {
    {WXK_BACK, VK_BACK},         {WXK_TAB, VK_TAB},           {WXK_RETURN, VK_RETURN},
    {WXK_NUMPAD_ENTER, VK_RETURN}, {WXK_ESCAPE, VK_ESCAPE},   {WXK_SPACE, VK_SPACE},
    {WXK_SHIFT, VK_SHIFT},       {WXK_CONTROL, VK_CONTROL},   {WXK_ALT, VK_MENU},
    {WXK_CANCEL, VK_CANCEL},     {WXK_PAGEUP, VK_PRIOR},      {WXK_PAGEDOWN, VK_NEXT},
    {WXK_END, VK_END},           {WXK_HOME, VK_HOME},         {WXK_LEFT, VK_LEFT},
    {WXK_UP, VK_UP},             {WXK_RIGHT, VK_RIGHT},       {WXK_DOWN, VK_DOWN},
    {WXK_INSERT, VK_INSERT},     {WXK_DELETE, VK_DELETE},
    // The menu key: the desktop reports it as WXK_MENU, so that is the one sent back.
    {WXK_MENU, VK_APPS},         {WXK_WINDOWS_MENU, VK_APPS},         {WXK_NUMPAD_PAGEUP, VK_PRIOR}, {WXK_NUMPAD_PAGEDOWN, VK_NEXT},
    {WXK_NUMPAD_END, VK_END},    {WXK_NUMPAD_HOME, VK_HOME},  {WXK_NUMPAD_LEFT, VK_LEFT},
    {WXK_NUMPAD_UP, VK_UP},      {WXK_NUMPAD_RIGHT, VK_RIGHT}, {WXK_NUMPAD_DOWN, VK_DOWN},
    {WXK_NUMPAD_INSERT, VK_INSERT}, {WXK_NUMPAD_DELETE, VK_DELETE},
};

}  // namespace

UINT VirtualKeyFromWx(int keyCode) {
    for (const KeyPair& pair : kKeys) {
        if (pair.toolkit == keyCode) return pair.virtualKey;
    }
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24) return VK_F1 + static_cast<UINT>(keyCode - WXK_F1);
    // Letters are their upper-case codes, digits and other printable keys their own.
    if (keyCode >= 'a' && keyCode <= 'z') return static_cast<UINT>(keyCode - 'a' + 'A');
    if (keyCode > 0 && keyCode < 128) return static_cast<UINT>(keyCode);
    return 0;
}

int WxKeyFromVirtualKey(UINT virtualKey) {
    for (const KeyPair& pair : kKeys) {
        if (pair.virtualKey == virtualKey) return pair.toolkit;
    }
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 24) return WXK_F1 + static_cast<int>(virtualKey - VK_F1);
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<int>(virtualKey - 'A' + 'a');
    return static_cast<int>(virtualKey);
}

}  // namespace layer
