// Test programs that run on the test framework's own entry register the program's resources
// with the layer before the first test, as the program does at start-up.
#include "Resources.h"

namespace {

const bool g_registered = (res::RegisterResources(), true);

}  // namespace
