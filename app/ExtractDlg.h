// The main dialog: the range request (input and output file, Copy, Cut or Insert, start
// address, end address or offset), the two file choosers, the Proceed command, the hints of the two pick
// buttons, the About entry of the system menu, and the hex view panel below the divider
// (ExtractDlgPanel.cpp: its settings, folding, loading, search, address picks and the enabling of
// its controls). A minimised window shows no client area and is not dragged as an icon on Linux
// desktops, so the dialog paints nothing of its own and answers no drag-icon query.
#pragma once

#include <optional>
#include <string>

#include "Controls.h"
#include "Dialog.h"
#include "DropFiles.h"
#include "ExtractOutcome.h"
#include "Files.h"
#include "Gdi.h"
#include "PanelHexView.h"
#include "PiecesDlg.h"
#include "RangeRequest.h"
#include "Resource.h"

class CExtractDlg : public CDialog, public IPiecesOwner {
public:
    explicit CExtractDlg(CWnd* pParent = nullptr);
    ~CExtractDlg() override;

    enum { IDD = IDD_EXTRACT_DIALOG };

    // How long typing in the input field rests before the view loads the file it names.
    static constexpr UINT kInputTypedDelayMs = 500;

    // The input field's text at start, as if it had been typed there: the file named on the
    // command line. Nothing is checked before Proceed; the view loads it when it is unfolded.
    void SetStartInputFile(const std::string& strPath) { m_request.m_strInputFile = strPath; }
    // The fields' texts at start, as if typed there. With bRange the dialog opens with the panel
    // unfolded on the input file, the range selected in the view (the caret on the start without
    // an end) and brought into sight as Go to does, and the focus in the view, so that no key
    // runs anything before the user presses Proceed. Values that are no range inside the file
    // select nothing and are said nothing of until Proceed, as typed ones.
    void SetStartFields(const RangeRequest& fields, bool bRange) {
        m_request = fields;
        m_bStartRange = bRange;
    }

    // The panel's pieces list, and the window that shows it while it is open.
    CPiecesDlg& PiecesWindow() { return m_piecesDlg; }

    // How the last Proceed command ended (Refused before the first one).
    const ExtractOutcome& LastOutcome() const { return m_lastOutcome; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnBrowseInput();
    afx_msg void OnBrowseOutput();
    afx_msg void OnProceed();
    // Copy, Cut or Insert chosen: while Insert is, the second file field is the piece to read
    // (its label says so, 192; its "..." opens an existing file), and the end address, its two
    // choices and the end pick are disabled. The focus on a control that is disabled goes to the
    // Insert choice.
    afx_msg void OnModeChanged();
    void UpdateModeControls();
    // Whether the Insert choice is checked now.
    bool InsertChosen() const;
    // Asks, with No as the default, whether to insert the range's piece into its input (190).
    // After No the focus is in the start address, with its text selected.
    bool ConfirmInsert(const ValidatedRange& range);
    // A file dropped onto the input field goes through OpenInputFile, one dropped onto the
    // output field fills it; drops elsewhere are ignored.
    afx_msg void OnDropFiles(HDROP hDropInfo);
    // The input file chosen with "..." or dropped: refused with message 111 when it does not
    // open for reading without sharing, 124 when it is empty (the field keeps its text);
    // otherwise the field shows it and the view loads it.
    void OpenInputFile(const std::string& strPath);
    // Whether a point of the dialog's client area lies on the control.
    BOOL IsPointOnControl(int nID, POINT point) const;
    // Validates the request, asking the user each question it raises (an address with text
    // after its number, 146; an output file that exists and holds bytes, 133), and shows the
    // refusal or the completed file names. The file that the output chooser's own question
    // confirmed is not asked about again while the field still names it; that confirmation
    // covers one command. Yields the range when every test passed and every answer was Yes;
    // after a No the focus is in the field the question named, and after a refusal in the field
    // at fault (FieldOfRefusal), with its text selected.
    std::optional<ValidatedRange> ValidateWithTheUser();
    // The focus into an edit of the dialog, with all of its text selected.
    void FocusField(int nID);

    // The hex view panel (ExtractDlgPanel.cpp).
    void ConfigureHexView();
    void CreateHexViewFont();
    void FoldHexViewPanel();
    // Shows the file the input field names, from its first row with the caret on byte 0, while
    // the panel is unfolded; empties the view otherwise. A file that cannot be shown leaves the
    // view empty and the status line says why (143) while the field names it.
    void LoadHexView();
    // The input field's text changed: the view empties at once when it showed another file (the
    // reason another file could not be shown goes too), and loads the named one once typing
    // rests (kInputTypedDelayMs) or the field loses the focus.
    afx_msg void OnInputFileChanged();
    afx_msg void OnInputFileLeft();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    // Before a command uses the view's bytes: when the shown file changed on the disk (size,
    // modification time or identity), reloads it, keeping the caret, the selection and the
    // scroll position where they still lie inside it, and says so on the status line (145).
    void ReloadHexViewIfChanged();
    // Once a second while a file is shown, and when the view found it shorter or unreadable:
    // a file that changed on the disk is shown as it is now (182), and bytes that could not be
    // read are named on the status line (181). Once a second while the named file cannot be
    // shown: when its path changed (it came back, or it is no longer empty), it is read again,
    // and shown from its first byte when it can be now (210).
    void FollowHexViewFile();
    // The file the input field names cannot be shown: the view stays empty, the status line
    // says why, and the file is followed until it can be shown or the field names another.
    void CannotShowHexViewFile(const std::string& strPath, const PathStatus& status, const std::string& strReason);
    // A search text changed: the "not found" notice goes.
    afx_msg void OnSearchTextChanged();
    // The status line's notice of the last command, which goes before everything else on the
    // line until the user moves in the view after the command that set it (see ViewMark), a new
    // file loads, or another notice comes.
    void SetPanelNotice(const std::string& strNotice);
    void ClearPanelNotice();
    // Where the user is in the view, to see whether they moved since a notice was set.
    struct ViewMark {
        hexview::HexPos nCaret = 0;
        hexview::HexPos nFirst = 0;
        hexview::HexPos nLast = 0;
        bool bSelected = false;
        bool bFocused = false;
        bool operator!=(const ViewMark& other) const {
            return nCaret != other.nCaret || bSelected != other.bSelected || bFocused != other.bFocused ||
                   (bSelected && (nFirst != other.nFirst || nLast != other.nLast));
        }
    };
    ViewMark CurrentViewMark() const;
    // Search and the address picks enabled as the view's data and selection allow; run with
    // every status update, which follows each change the view tells of (kStateChanged). The
    // focus on one of them as it is disabled goes to the view.
    void UpdatePanelControls();
    afx_msg void OnHexViewToggle();
    // Searches from m_nFindPos and selects the match, bringing it into sight on the view's middle
    // row. The focus stays where it was when the search began, except after a click on Find
    // next, which gives it to the view. Cancel in the progress window leaves the next search
    // to go on where this one stopped, and the status line says where (211).
    afx_msg void OnFindNext();
    // Ctrl+F: the panel unfolded, the focus in the search text with all of it selected.
    void FocusSearchText();
    afx_msg void OnPickStart();
    afx_msg void OnPickEnd();
    // The selection's first and last byte become the start and the end address (Ctrl+R, and the
    // view's menu item "Use selection as range").
    afx_msg void OnUseSelectionAsRange();
    // The start range of SetStartFields, selected in the view once it shows the file.
    void SelectStartRange();
    // A value chosen from the view's submenu "Use value as length": written in decimal into the
    // offset, which becomes chosen, so that the range runs that many bytes from its start.
    afx_msg void OnUseValueAsLength();
    // "Pieces..." and Ctrl+P while the panel is unfolded: opens the pieces list of the file the
    // view shows, scanning it first (on a worker, with the progress window and Cancel for a long
    // scan) unless the list kept from the last scan is of that file as it is now. Cancel leaves
    // the list as it was.
    afx_msg void OnPieces();
    // The pieces list is out of date once the view shows another file, or its file changed.
    void FollowPiecesList();
    // The map beside the view marks the list's pieces while the list is of the file shown as it
    // is, and none otherwise.
    void MarkPiecesOnMap();
    void ShowPiece(LONGLONG nFirst, LONGLONG nLast) override;
    void UsePieceAsRange(LONGLONG nFirst, LONGLONG nLast) override;
    // The first and the last byte of a range become the start and the end address, written as
    // "0x%x", and "&End address" becomes chosen (Ctrl+R, and "Use as range" in the pieces list).
    void UseAsRange(hexview::HexPos nFirst, hexview::HexPos nLast);
    // Ctrl+G in the view: asks for an address and puts the caret there.
    void OnGoToAddress();
    // The panel's status line shows, the first that applies: the notice of the last command
    // (SetPanelNotice), that the file shown has an interrupted Cut beside it, why the named file
    // cannot be shown, the caret's address and the selection's length while a file is shown, and
    // the help text while the input field names no file.
    afx_msg void UpdatePanelStatus();
    // Reads the file the view shows into it, keeping the caret, the scroll position, the search
    // position and, with bKeepSelection, the selection where they still lie inside the file.
    void ReloadHexView(bool bKeepSelection);
    // Reads the file into the view; the view is left empty when it cannot be shown.
    void ReadIntoHexView(const std::string& strPath);
    // The byte under the view's own caret, for the two picks.
    hexview::HexPos HexViewCaretPosition() const;
    // The caret's byte written as "0x%x" into one address text; with bChooseEndAddress, "&End
    // address" becomes chosen (the end pick writes an end address; the start pick leaves the
    // choice of End address or Offset as it is).
    void PickAddress(std::string& strAddress, bool bChooseEndAddress);

    DECLARE_MESSAGE_MAP()

protected:
    CFont* m_pHexFont;           // the hex view's font; owned
    int m_bHexViewOpen;          // nonzero while the hex view panel is unfolded
    int m_nCompactHeight;        // window height with the panel folded
    int m_nFullHeight;           // window height with the panel unfolded, the last one while folded
    hexview::HexPos m_nFindPos;  // where the next search in the hex view begins
    HICON m_hAppIcon;            // the program's icon
    // The request that Proceed works on: m_strInputFile, m_strOutputFile, m_nMode, m_strStart,
    // m_strEnd, m_nEndKind, in this order. It lives as long as the dialog.
    RangeRequest m_request;
    ExtractOutcome m_lastOutcome;  // of the last Proceed command
    CPanelHexView m_hexView;      // the hex view, bound to control 1012
    std::string m_strHexViewFile; // the file whose bytes the view shows; empty when none
    std::string m_strConfirmedOutput;  // an existing file chosen in the output chooser, which
                                       // asked before it let the user choose it
    std::string m_strOutputLabel;      // the second file's label for Copy and Cut (the template's)
    PathStatus m_hexViewFileStatus;  // the shown file's size, time and identity when it was read
    int m_nToldReadError;            // the view's read error the status line last named
    bool m_bBackgroundWork;          // a copy, cut or search runs, or shows its messages: the
                                     // view waits to follow its file until it has ended
    std::string m_strPanelHelp;   // the panel's help text (static 1019)
    std::string m_strHexViewDescription;  // what the view's accessible description says now
    std::string m_strPanelNotice; // the notice of the last command: a reload, a file followed or
                                  // shown again, a search without a match or stopped
    std::string m_strInterruptedCut;  // the status line's note while the shown file has the
                                      // journal of an interrupted Cut or Insert beside it; empty otherwise
    PathStatus m_interruptedJournalStatus;  // that journal's path's status when it was judged
    std::string m_strHexViewReason;   // why the file the input field names cannot be shown
    std::string m_strUnshownFile;     // that file, followed until it can be shown; empty when none
    PathStatus m_unshownFileStatus;   // its path's status when it was last tried
    bool m_bFindNextClicked;          // the last input was a click on Find next
    bool m_bStartRange;               // the dialog opens on the range its fields were given
    bool m_bInputLoadPending;     // the input field changed and its file is not loaded yet
    std::string m_strNotFoundText;  // the search text that found nothing, while the status line
                                    // says so
    ViewMark m_noticeMark;          // the view as the command that set the notice left it
    bool m_bNoticeMarkPending;      // that command runs still: the mark is taken at the next input
    std::string m_strSearchText;  // the search text (edit 1015)
    CButton m_btnPickStart;       // button 1017
    CButton m_btnPickEnd;         // button 1018
    CToolTipCtrl m_tooltip;       // the hints of 1017 and 1018
    CPiecesDlg m_piecesDlg;       // the pieces list and its window
    PathStatus m_piecesFileStatus;  // the listed file's size, time and identity when it was scanned
};
