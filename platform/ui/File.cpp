// CFile on the program's file operations.
#include "File.h"

#include "Files.h"

// Holds one file handle, where INVALID_HANDLE_VALUE means no open file. Open reports failure by
// its result, while GetLength and Read throw CFileException, also when nothing is open.
CFile::~CFile() { Close(); }

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags) {
    // Releases an earlier file first, since m_hFile is overwritten below; a failed Open therefore
    // leaves the object closed.
    Close();
    DWORD access = GENERIC_READ;
    switch (nOpenFlags & 0x3) {
        case modeWrite: access = GENERIC_WRITE; break;
        case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        default: break;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70) {
        case shareDenyWrite: share = FILE_SHARE_READ; break;
        case shareDenyRead: share = FILE_SHARE_WRITE; break;
        case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
        default: break;  // shareCompat and shareExclusive: nobody else
    }
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: it keeps an existing file's contents,
    // which CREATE_ALWAYS would discard.
    if (nOpenFlags & modeCreate) creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    m_hFile = CreateFileA(lpszFileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                          INVALID_HANDLE_VALUE);
    return m_hFile != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

ULONGLONG CFile::GetLength() const {
    LONGLONG size = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &size)) {
        throw CFileException("The length of the file cannot be read.");
    }
    return static_cast<ULONGLONG>(size);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    DWORD read = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || !ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) {
        throw CFileException("The file cannot be read.");
    }
    // May be less than nCount near the end of the file, and 0 at the end.
    return read;
}

void CFile::Close() {
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_hFile);
    // Makes a repeated Close, such as the destructor's, do nothing.
    m_hFile = INVALID_HANDLE_VALUE;
}
