// The registration of the program's resources with the layer.
#include "Resources.h"

#include "ProgramResources.h"
#include "StringTable.h"

namespace res {

void RegisterResources() {
    ProgramResources resources;
    resources.findString = &FindString;
    resources.findDialogTemplate = &FindDialogTemplate;
    resources.findIcon = &FindIcon;
    RegisterProgramResources(resources);
}

}  // namespace res
