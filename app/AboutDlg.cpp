// The About box.
#include "AboutDlg.h"

#include "AboutDialog.h"

namespace {

// The signature that marks the fixed version numbers of a version record.
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(const res::VersionRecord* pVersion)
    : CDialog(IDD_ABOUTBOX), m_pVersion(pVersion) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WEB_ADDRESS, m_link);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_link.SetLinkAddress(res::kWebAddress);

    // The template's text of the version line is the format of the line.
    CWnd* pVersionLine = GetDlgItem(IDC_VERSION_LINE);
    std::string strFormat;
    pVersionLine->GetWindowText(strFormat);
    pVersionLine->SetWindowText(FormatVersionLine(strFormat, m_pVersion).c_str());

    return TRUE;  // the focus goes to OK, the only control with WS_TABSTOP
}

std::string CAboutDlg::FormatVersionLine(const std::string& format,
                                         const res::VersionRecord* pVersion) {
    if (pVersion == nullptr || pVersion->fixed.dwSignature != kFixedFileInfoSignature) {
        return format;
    }
    const res::FixedFileInfo& info = pVersion->fixed;
    const unsigned parts[] = {info.dwFileVersionMS >> 16, info.dwFileVersionMS & 0xFFFF,
                              info.dwFileVersionLS >> 16, info.dwFileVersionLS & 0xFFFF};
    // The text comes from a template, so it is read as a format by hand: only "%d" and "%%"
    // mean anything, and a "%d" without a number left stays as it is.
    std::string line;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                line += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && next < 4) {
                line += std::to_string(parts[next++]);
                ++i;
                continue;
            }
        }
        line += format[i];
    }
    return line;
}
