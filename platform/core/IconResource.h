// Icons as the layer takes them: each holds XPM images of one picture in one or more sizes.
#pragma once

#include <cstddef>

struct IconImage {
    int size;  // width and height in pixels
    const char* const* xpm;
};

struct IconResource {
    unsigned id;
    const IconImage* images;  // largest first
    std::size_t imageCount;
};
