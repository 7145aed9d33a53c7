// kelto-cli --plot: the entropy of a file against the address, drawn with cairo into a PNG file,
// with its axes, hexadecimal addresses and, after a scan, the outer pieces as labelled bands.
#pragma once

#include <string>
#include <vector>

#include "BlockEntropy.h"
#include "Win32Types.h"

// The picture's size of --plot-size WxH: "1200x400"; false for anything else (the width and the
// height are whole decimal numbers from kPlotSmallest to kPlotLargest).
bool ReadPlotSize(const std::string& text, int* width, int* height);
constexpr int kPlotSmallest = 200;
constexpr int kPlotLargest = 10000;
constexpr int kPlotDefaultWidth = 1200;
constexpr int kPlotDefaultHeight = 400;

// The picture of one file of `fileSize` bytes. The blocks are gathered into the picture's
// columns as they come (the lowest, the highest and the mean entropy of each), so that its memory
// depends on the picture's width, not on the number of blocks.
class EntropyPlot {
public:
    EntropyPlot(LONGLONG fileSize, int width, int height);

    void AddBlock(const BlockEntropy& block);
    // An outer piece of the scan, drawn as a band labelled with its type (up to 100,000 are kept).
    void AddPiece(LONGLONG start, LONGLONG length, const std::string& type);

    // The columns of the plot area, one a pixel.
    int Columns() const { return static_cast<int>(m_columns.size()); }

    // Draws the picture, titled `title`, and writes it as a PNG into `path` (created or emptied).
    // Returns 0, or the error number of the failure (EINVAL when cairo could not draw it).
    int Write(const std::string& path, const std::string& title) const;

private:
    struct Column {
        double lowest = 8, highest = 0, sum = 0, weight = 0;
    };
    struct Band {
        LONGLONG start, length;
        std::string type;
    };

    LONGLONG m_fileSize;
    int m_width, m_height;
    std::vector<Column> m_columns;
    std::vector<Band> m_bands;
};
