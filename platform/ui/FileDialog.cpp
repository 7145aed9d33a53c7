// File choosers: the request, the sink, and the real chooser of the desktop.
#include "FileDialog.h"

#include <wx/filedlg.h>

#include "Layer.h"

namespace {

// Splits `text` at each `separator`.
std::vector<std::string> Split(const std::string& text, char separator) {
    // The result holds at least one part, and empty pieces are kept: "a||" split at '|' gives "a",
    // "" and "". ConvertFileFilter relies on those empty parts to find the end of its list.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string FolderOf(const std::string& path) {
    // The slash stays on the folder, so "/home/a.txt" gives "/home/". A path without a slash gives
    // an empty string.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A typed name without an extension gets the default one, unless that is made of wildcards.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty() || HasWildcard(extension)) return path;
    // Only the last component is searched for a dot, so one in a folder name does not count as an
    // extension. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.find('.') != std::string::npos) return path;
    // "txt" and ".txt" both turn "report" into "report.txt".
    return path + "." + (extension[0] == '.' ? extension.substr(1) : extension);
}

class RealFileDialogs : public IFileDialogSink {
public:
    int RunFileDialog(const FileDialogRequest& request, std::string& path) override {
        wxWindow* owner = request.owner != nullptr ? layer::ToWindow(request.owner->m_hWnd)
                                                   : layer::ModalOwner();
        // Each chooser starts in the folder of the previous choice.
        wxFileDialog dialog(owner, request.open ? "Open File" : "Save File",
                            layer::ToWx(m_lastFolder), layer::ToWx(request.fileName),
                            layer::ToWx(ConvertFileFilter(request.filter)),
                            layer::FileDialogStyle(request));
        // A cancelled dialog leaves both `path` and the remembered folder as they were.
        if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
        path = WithDefaultExtension(std::string(dialog.GetPath().fn_str()), request.defaultExtension);
        m_lastFolder = FolderOf(path);
        return IDOK;
    }

private:
    std::string m_lastFolder;
};

RealFileDialogs g_realFileDialogs;
IFileDialogSink* g_fileDialogSink = &g_realFileDialogs;

}  // namespace

// The sink is not owned here: the caller keeps it alive while it is installed, and can pass the
// returned pointer back to reinstate the earlier one.
IFileDialogSink* SetFileDialogSink(IFileDialogSink* sink) {
    IFileDialogSink* previous = g_fileDialogSink;
    g_fileDialogSink = sink != nullptr ? sink : &g_realFileDialogs;
    return previous;
}

std::string ConvertFileFilter(const std::string& filter) {
    std::vector<std::string> parts = Split(filter, '|');
    std::string result;
    // Parts are taken in pairs, so "Text|*.txt;*.*|All|*.*||" becomes "Text|*.txt;*|All|*". A
    // description left without a pattern part is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // "||" ends the list
        std::string patterns;
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
            if (!patterns.empty()) patterns += ';';
            patterns += pattern == "*.*" ? "*" : pattern;
        }
        if (!result.empty()) result += '|';
        result += parts[i] + '|' + patterns;
    }
    return result;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd) {
    m_request.open = bOpenFileDialog != FALSE;
    m_request.defaultExtension = lpszDefExt != nullptr ? lpszDefExt : "";
    m_request.fileName = lpszFileName != nullptr ? lpszFileName : "";
    m_request.flags = dwFlags;
    m_request.filter = lpszFilter != nullptr ? lpszFilter : "";
    m_request.owner = pParentWnd;
}

INT_PTR CFileDialog::DoModal() {
    std::string path;
    // The sink is looked up at each call, so one installed after this dialog was constructed still
    // answers it.
    const int result = g_fileDialogSink->RunFileDialog(m_request, path);
    // After a cancel the path of an earlier successful run stays in place; before any success it
    // is empty.
    if (result == IDOK) m_strPathName = path;
    return result;
}

std::string CFileDialog::GetFileName() const {
    return m_strPathName.substr(m_strPathName.find_last_of('/') + 1);
}

namespace layer {

// OFN_OVERWRITEPROMPT is the only flag read, and only for saving. Opening demands an existing file
// whatever the flags say.
long FileDialogStyle(const FileDialogRequest& request) {
    if (request.open) return wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    return wxFD_SAVE | ((request.flags & OFN_OVERWRITEPROMPT) ? wxFD_OVERWRITE_PROMPT : 0);
}

}  // namespace layer
