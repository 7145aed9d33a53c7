// kelto: the program's entry hands its resources to the layer and over to the application object.
#include "Resources.h"
#include "WinApp.h"

int main(int argc, char** argv) {
    res::RegisterResources();
    return AfxWinMain(argc, argv);
}
