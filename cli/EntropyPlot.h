// kelto-cli --plot: the entropy of a file against the address, drawn with cairo into a PNG file,
// with its axes, hexadecimal addresses and, after a scan, the pieces as labelled bands: the outer
// ones over the plot, and each of the first three depths in a lane of its own above it.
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

// A piece of a scan to draw: its range, its type and how deep it lies (0: in no other piece).
struct PicturedPiece {
    LONGLONG start = 0;
    LONGLONG length = 0;
    std::string type;
    int depth = 0;
};

// The picture of one file of `fileSize` bytes. The blocks are gathered into the picture's
// columns as they come (the lowest, the highest and the mean entropy of each), so that its memory
// depends on the picture's width, not on the number of blocks.
class EntropyPlot {
public:
    EntropyPlot(LONGLONG fileSize, int width, int height);

    void AddBlock(const BlockEntropy& block);
    // A piece of the scan, drawn in the lane of its depth (0 to 2) with its type where there is
    // room for it, and an outer one as a band over the plot too (up to 100,000 are kept).
    void AddPiece(const PicturedPiece& piece);

    // The columns of the plot area, one a pixel.
    int Columns() const { return static_cast<int>(m_columns.size()); }

    // Draws the picture, titled `title`, and writes it as a PNG into `path` (created or emptied).
    // Returns 0, or the error number of the failure (EINVAL when cairo could not draw it).
    int Write(const std::string& path, const std::string& title) const;

private:
    struct Column {
        double lowest = 8, highest = 0, sum = 0, weight = 0;
    };

    LONGLONG m_fileSize;
    int m_width, m_height;
    std::vector<Column> m_columns;
    std::vector<PicturedPiece> m_pieces;
};
