// Message maps: each window class lists the messages and commands it handles, and the layer looks
// a message up in the class's map, then in its base class's map, up to CCmdTarget.
//
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_WM_SYSCOMMAND()
//       ON_BN_CLICKED(IDC_GO, &CMyDialog::OnGo)
//   END_MESSAGE_MAP()
#pragma once

#include "UiTypes.h"

class CCmdTarget;

// Calls one handler with a message's parameters and stores what it returns in *result.
using AFX_DISPATCH = void (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // the window message; WM_COMMAND for commands and control notifications
    UINT nCode;     // WM_COMMAND: the notification code (CN_COMMAND, BN_CLICKED, ...)
    UINT nID;       // WM_COMMAND: first command or control id
    UINT nLastID;   // WM_COMMAND: last command or control id
    AFX_DISPATCH pfn;  // null in the entry that ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root of the chain
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                    \
            {0, 0, 0, 0, nullptr}};                                                          \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
        return &messageMap;                                                                  \
    }

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                         \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id),                \
     [](CCmdTarget* target, WPARAM, LPARAM, LRESULT*) {                                   \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                               \
     }},

// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn)                                      \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(idFirst), static_cast<UINT>(idLast),       \
     [](CCmdTarget* target, WPARAM wParam, LPARAM, LRESULT*) {                            \
         (static_cast<ThisClass*>(target)->*(memberFxn))(LOWORD(wParam));                 \
     }},

// void memberFxn()
#define ON_CONTROL(code, id, memberFxn)                                                   \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),   \
     [](CCmdTarget* target, WPARAM, LPARAM, LRESULT*) {                                   \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                               \
     }},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// void memberFxn(NMHDR* pNMHDR, LRESULT* pResult): a notification (WM_NOTIFY) of control id
#define ON_NOTIFY(code, id, memberFxn)                                                    \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),    \
     [](CCmdTarget* target, WPARAM, LPARAM lParam, LRESULT* result) {                     \
         (static_cast<ThisClass*>(target)->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), result); \
     }},

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                    \
    {static_cast<UINT>(message), 0, 0, 0,                                                 \
     [](CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result) {              \
         *result = (static_cast<ThisClass*>(target)->*(memberFxn))(wParam, lParam);       \
     }},

// void OnSysCommand(UINT nID, LPARAM lParam)
#define ON_WM_SYSCOMMAND()                                                                \
    {WM_SYSCOMMAND, 0, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT*) { \
         static_cast<ThisClass*>(target)->OnSysCommand(static_cast<UINT>(wParam), lParam);  \
     }},
