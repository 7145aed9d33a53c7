// The clipboard's formats: names registered by the program, each with an id of its own.
#include <map>
#include <string>

#include "WindowServices.h"

UINT RegisterClipboardFormat(const char* lpszFormat) {
    static std::map<std::string, UINT> formats;
    if (lpszFormat == nullptr || *lpszFormat == '\0') return 0;
    auto found = formats.find(lpszFormat);
    if (found != formats.end()) return found->second;
    const UINT id = 0xC000 + static_cast<UINT>(formats.size());
    formats.emplace(lpszFormat, id);
    return id;
}
