// The file choosers: a modal dialog to open an existing file or to name a file to save.
#pragma once

#include <string>

#include "UiTypes.h"

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// What the program asks of a file chooser.
struct FileDialogRequest {
    bool open;                     // true: open an existing file; false: save
    std::string defaultExtension;  // added to a typed name without extension, unless it holds
                                   // wildcards
    std::string fileName;          // the name offered at start
    DWORD flags;                   // OFN_ flags
    std::string filter;            // "Description|pattern;pattern|...|" pairs, ends with "||"
    CWnd* owner;
};

// Runs every file chooser of the program; tests install one that answers without a person.
class IFileDialogSink {
public:
    virtual ~IFileDialogSink() = default;
    // IDOK with the full path of the chosen file in `path`, or IDCANCEL.
    virtual int RunFileDialog(const FileDialogRequest& request, std::string& path) = 0;
};

// Installs the sink for file choosers; returns the previous one. Null restores the real ones.
IFileDialogSink* SetFileDialogSink(IFileDialogSink* sink);

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                const char* lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK when a file was chosen, IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    // The chosen file's full path.
    std::string GetPathName() const { return m_strPathName; }
    // The chosen file's name without its folder.
    std::string GetFileName() const;

    const FileDialogRequest& Request() const { return m_request; }

private:
    FileDialogRequest m_request;
    std::string m_strPathName;
};

// The chooser's filter in the toolkit's form ("Description|pattern|..."). Patterns of the form
// "*.*" become "*", since on Linux "*.*" would miss every name without a dot.
std::string ConvertFileFilter(const std::string& filter);
