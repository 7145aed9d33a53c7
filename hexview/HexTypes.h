// The small plain types of the hex view's geometry: points, rectangles, sizes and colours, under
// the names that the control's code uses. They are the platform core's plain structs, shared with
// the window layer, which turns them into its own types at its edge.
#pragma once

#include "Win32Types.h"
