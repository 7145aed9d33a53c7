// What the hex view's controllers take and give: a plain input (a key or a button with its
// modifier keys, a point, a timer tick, a command), what they may read of the view (the geometry,
// the data's length and the settings), and the effects they ask the window to carry out. The
// state they change is a HexViewState (HexViewState.h).
//
// A controller handles an input it knows and says so; HexInputChain passes an input along its
// controllers in a fixed order until one handles it. Nothing here touches a window: the control
// reads the keyboard and the focus once per message, builds the input, runs the chain, and
// carries out the effects in the order they were listed.
#pragma once

#include <vector>

#include "HexByteSource.h"
#include "HexGeometry.h"
#include "HexViewState.h"

namespace hexview {

struct HexInput {
    enum class Kind {
        kKeyDown,      // key: a virtual-key code
        kChar,         // key: a character code as WM_CHAR carries it
        kButtonDown,   // the left button, at point
        kDoubleClick,  // the left button's double click, at point
        kMouseMove,    // at point; leftButton: the left button is down
        kButtonUp,     // the left button, at point
        kTimer,        // key: the timer's id
        kContextMenu,  // at point (client); fromKeyboard: asked for by the keyboard
        kShortcut,     // key with control: a key that reached the control's shortcuts
        kCopy,
        kPaste,  // pasteBlock: the clipboard's "BinaryData" item, or none
        kSelectAll,
    };

    Kind kind;
    UINT key = 0;
    bool shift = false;
    bool control = false;
    bool leftButton = false;
    bool fromKeyboard = false;
    POINT point{0, 0};
    const std::vector<BYTE>* pasteBlock = nullptr;
};

// What a controller reads but never changes.
struct HexViewContext {
    const HexGeometry& geometry;
    const BYTE* data;  // the bytes as one writable block in memory; nullptr otherwise
    HexPos length;
    bool readOnly;
    bool multiLine;
    POINT dragSize;  // the system's drag rectangle, cx by cy
    // Where the bytes are read from when they are not one block in memory (a file); nullptr
    // without data or when data holds them.
    HexByteSource* source = nullptr;

    bool HasData() const { return data != nullptr || source != nullptr; }
};

struct HexEffect {
    enum class Kind {
        kRepaint,            // invalidate the whole client area
        kSetVertScrollPos,   // the vertical bar's thumb to the state's top row
        kSetHorzScrollPos,   // the horizontal bar's thumb to the state's offset
        kPlaceCaret,         // the system caret to the state's caret (or away)
        kStartTimer,         // the auto-scroll timer
        kStopTimer,
        kCapture,            // capture the mouse
        kReleaseCapture,
        kFocusNext,          // the focus to the dialog's next control (previous with pos 1)
        kWriteByte,          // value into byte pos (a typed digit)
        kWriteBytes,         // count bytes from source into the data from pos on (a paste)
        kNotifyChange,       // EN_CHANGE to the parent
        kCopy,               // count bytes from pos on to the clipboard
        kSelectAll,          // the edit commands, asked for by a shortcut
        kCopyCommand,
        kPasteCommand,
    };
    Kind kind;
    HexPos pos = 0;
    HexPos count = 0;
    BYTE value = 0;
    const BYTE* source = nullptr;

    bool operator==(const HexEffect& other) const {
        return kind == other.kind && pos == other.pos && count == other.count &&
               value == other.value && source == other.source;
    }
};

using HexEffects = std::vector<HexEffect>;

class HexController {
public:
    virtual ~HexController() = default;
    // Handles the input when it is one this controller knows: changes the state, appends the
    // effects, and answers true. Otherwise leaves both alone and answers false.
    virtual bool Handle(const HexInput& input, const HexViewContext& context,
                        HexViewState& state, HexEffects& effects) const = 0;
};

// The controllers of the view in their order: keys, typed digits, the map, mouse, clipboard
// commands.
class HexInputChain {
public:
    HexInputChain();
    // Runs the input along the chain until a controller handles it; false when none does.
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const;

private:
    std::vector<const HexController*> m_controllers;
};

}  // namespace hexview
