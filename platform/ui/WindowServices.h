// What windows of the program's own classes get from the layer besides messages: window classes
// and creation, invalidation, window scroll bars, the caret, mouse capture, timers, the state of
// the keys, and the names of clipboard formats. These windows paint themselves (WM_PAINT with
// the device contexts of Gdi.h) and receive their input as the messages of UiTypes.h.
#pragma once

#include "Caret.h"
#include "Clipboard.h"
#include "Invalidation.h"
#include "MouseKeys.h"
#include "ScrollBars.h"
#include "Timers.h"
#include "WindowClasses.h"

class CWnd;
