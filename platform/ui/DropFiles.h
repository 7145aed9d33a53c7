// Files dropped from a file manager. A window that accepts files gets WM_DROPFILES when files
// are dropped on it or on any of its controls; the message's handle tells which files, and
// where they were dropped.
#pragma once

#include "MessageMap.h"
#include "UiTypes.h"

constexpr UINT WM_DROPFILES = 0x0233;

struct HDROP__;
using HDROP = HDROP__*;

// With fAccept, files dropped on the window or on any of its controls that exist now are sent
// to it as WM_DROPFILES (wParam: the HDROP); a window that is disabled, or lies under a modal
// dialog, message box or file chooser, takes no drop. With FALSE it takes none.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files dropped. Otherwise the length of file iFile's path
// (without the terminating null, 0 when there is no such file), which is copied into
// lpszFile, cut to cch - 1 characters and ended with a null, unless lpszFile is null.
UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch);
// Where the files were dropped, in the client coordinates of the window that got the message.
BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt);
// The handle lives until the handler of WM_DROPFILES returns; the layer frees it then.
void DragFinish(HDROP hDrop);

// void OnDropFiles(HDROP hDropInfo)
#define ON_WM_DROPFILES()                                                                  \
    {WM_DROPFILES, 0, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM, LRESULT*) {      \
         static_cast<ThisClass*>(target)->OnDropFiles(reinterpret_cast<HDROP>(wParam));    \
     }},
