// The link label: a static control of a dialog that shows a web address as a link and opens it in
// the user's browser when clicked.
#pragma once

#include <string>

#include "Controls.h"

// What a link does outside the program: opening an address and the warning sound. Every link
// passes one replaceable sink; the real one hands the address to the desktop, tests record the
// addresses or make the opening fail.
class IHyperLinkSink {
public:
    virtual ~IHyperLinkSink() = default;
    // Opens the address in the user's browser (or mail program). False when that cannot be done,
    // with a sentence for the user in `reason`.
    virtual bool OpenAddress(const std::string& address, std::string& reason) = 0;
    virtual void WarningBeep() = 0;
};

// Installs the sink for all links; returns the previous one. Null restores the real one.
IHyperLinkSink* SetHyperLinkSink(IHyperLinkSink* sink);

// Bound to a static control of a dialog (DDX_Control, SubclassWindow), it puts a link label in
// the static's place: same id, rectangle, text and tab position, with SS_NOTIFY added. The label
// draws its text in the theme's link colour (its visited one once the link was followed; see
// GetLinkColor), underlines it and
// shows a hand cursor while the mouse is over the text, and shows the address as its hint. A
// click on the text opens the address; when that fails, the warning sound and a message box
// "Unable to open hyperlink:" with the reason follow, and the dialog goes on. The label keeps the
// width it took for its text when it was bound or got its address; a text given later with
// SetWindowText shows from its next paint on.
//
// Only web and mail addresses (http, https, ftp, mailto) without blanks or control characters
// are handed to the desktop, which would also open local files and start programs for other
// kinds of addresses; any other address fails with its reason.
class CHyperLink : public CStatic {
public:
    CHyperLink();

    BOOL SubclassWindow(HWND hWnd) override;

    // The address that a click opens; the hint shows it. A label without text shows it as its
    // text. Until an address is set, the label's text is the address.
    void SetLinkAddress(const char* address);
    std::string GetLinkAddress() const;

    // A followed link is drawn in the visited colour.
    void SetVisited(BOOL bVisited = TRUE);
    BOOL GetVisited() const { return m_bVisited ? TRUE : FALSE; }
    // The colour the label draws its text in while enabled, as the theme is now: the theme's
    // link colour (or its visited one), made lighter or darker as far as it takes to stand out
    // from the dialog's background by 4.5:1 (Adwaita-dark's own link blue has 3.25:1). 0 without
    // a window.
    COLORREF GetLinkColor() const;

    // What a click on the text does. TRUE when the address was opened; the link is then visited.
    // FALSE after the warning sound and the message box.
    BOOL FollowLink();

    // Where the label draws its text, in its client coordinates; only there does the mouse
    // find the link. Empty without a window.
    void GetLinkRect(LPRECT rect) const;

private:
    // Shows the current text, address and colour in the label.
    void UpdateLabel();

    std::string m_strAddress;
    bool m_bVisited = false;
};
