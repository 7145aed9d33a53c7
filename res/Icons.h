// The program's icons: each holds XPM images of one picture in one or more sizes.
#pragma once

#include <cstddef>

namespace res {

struct IconImage {
    int size;  // width and height in pixels
    const char* const* xpm;
};

struct IconResource {
    unsigned id;
    const IconImage* images;  // largest first
    std::size_t imageCount;
};

// The icon with the given number, or nullptr.
const IconResource* FindIcon(unsigned id);

}  // namespace res
