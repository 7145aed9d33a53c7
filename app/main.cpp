// kelto: hands the program's resources to the layer, reads its command line, then hands over to
// the application object.
#include "CommandLine.h"
#include "ExtractApp.h"
#include "Resources.h"
#include "WinApp.h"

int main(int argc, char** argv) {
    res::RegisterResources();
    const KeltoCommandLine commandLine = ParseKeltoCommandLine(argc, argv);
    if (commandLine.action != KeltoCommandLine::Action::RunDialog) {
        return AnswerKeltoCommandLine(commandLine);
    }
    theApp.m_startFields = commandLine.fields;
    theApp.m_bStartRange = commandLine.rangeGiven;
    // The toolkit gets none of the program's arguments, so that no file name is taken for one
    // of its own options.
    char* toolkitArgv[] = {argv[0], nullptr};
    return AfxWinMain(1, toolkitArgv);
}
