// The program's own resources as the layer reaches them. The layer holds no strings, dialog
// templates or icons of its own: the program registers its lookups once at start-up, before its
// first message or window.
#pragma once

struct DialogTemplate;
struct IconResource;

struct ProgramResources {
    // Each gives the resource with the given number, or nullptr when the program has none.
    const char* (*findString)(unsigned id) = nullptr;
    const DialogTemplate* (*findDialogTemplate)(unsigned id) = nullptr;
    const IconResource* (*findIcon)(unsigned id) = nullptr;
};

void RegisterProgramResources(const ProgramResources& resources);

// The registered program's resources; nullptr for a number it has none for, and before any
// registration.
const char* FindProgramString(unsigned id);
const DialogTemplate* FindProgramDialogTemplate(unsigned id);
const IconResource* FindProgramIcon(unsigned id);
