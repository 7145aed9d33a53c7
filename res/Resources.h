// The program's resources by number, and their registration with the window layer.
#pragma once

#include "DialogTemplate.h"
#include "IconResource.h"

namespace res {

// The template with the given number, or nullptr.
const DialogTemplate* FindDialogTemplate(unsigned id);

// The icon with the given number, or nullptr.
const IconResource* FindIcon(unsigned id);

// Hands the string table, the dialog templates and the icons to the layer. The program calls it
// once at start-up, before its first message or window.
void RegisterResources();

}  // namespace res
