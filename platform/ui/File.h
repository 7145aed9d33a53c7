// CFile: a file opened by name, for the dialog's checks of a chosen input file.
#pragma once

#include <stdexcept>

#include "Win32Types.h"

// Thrown when an operation on an open CFile fails.
class CFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x00010000,
        modeCreate = 0x00001000,
        typeBinary = 0x00008000,
    };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    // Opens the file; FALSE when it cannot be. Without a share flag (shareCompat) or with
    // shareExclusive, nobody else may have the file open at the same time.
    BOOL Open(const char* lpszFileName, UINT nOpenFlags);
    // The file's length in bytes; throws CFileException when it cannot be read.
    ULONGLONG GetLength() const;
    // Reads up to nCount bytes into lpBuf and returns the number read, fewer only at the end of
    // the file; throws CFileException when the read fails.
    UINT Read(void* lpBuf, UINT nCount);
    void Close();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
