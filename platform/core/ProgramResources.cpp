// The program's registered resource lookups.
#include "ProgramResources.h"

namespace {

// Keeps the program's lookup functions and answers each request through the matching one, or with
// nullptr while that one is not set.
ProgramResources g_resources;

}  // namespace

// The struct is copied whole, so a later registration replaces every lookup, including with null
// ones.
void RegisterProgramResources(const ProgramResources& resources) { g_resources = resources; }

const char* FindProgramString(unsigned id) {
    return g_resources.findString != nullptr ? g_resources.findString(id) : nullptr;
}

const DialogTemplate* FindProgramDialogTemplate(unsigned id) {
    return g_resources.findDialogTemplate != nullptr ? g_resources.findDialogTemplate(id) : nullptr;
}

const IconResource* FindProgramIcon(unsigned id) {
    return g_resources.findIcon != nullptr ? g_resources.findIcon(id) : nullptr;
}
