// The About box: the program's icon, name and version, rights notice, description, credits and
// the maker's web address as a link.
#pragma once

#include <string>

#include "Dialog.h"
#include "HyperLink.h"
#include "Resource.h"
#include "VersionInfo.h"

class CAboutDlg : public CDialog {
public:
    // The version line shows the file version of `pVersion`: the program's own version record
    // unless another one is given.
    explicit CAboutDlg(const res::VersionRecord* pVersion = res::FindVersionRecord(VS_VERSION_INFO));

    enum { IDD = IDD_ABOUTBOX };

    // The version line: `format` with its first four "%d" replaced by the four parts of the file
    // version, first to last, each in decimal; "%%" stands for "%", anything else stays as it
    // is. Without a record, or with one that holds no fixed version numbers, the format itself.
    static std::string FormatVersionLine(const std::string& format,
                                         const res::VersionRecord* pVersion);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

    CHyperLink m_link;  // static 1014, the maker's web address
    const res::VersionRecord* m_pVersion;
};
