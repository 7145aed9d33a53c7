// kelto-cli --plot: the picture of a file's entropy, drawn with cairo's image surface and text.
#include "EntropyPlot.h"

#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

// Room around the plot area: the title above, the entropy's scale left, the addresses below.
constexpr int kLeft = 64, kRight = 18, kTop = 34, kBottom = 44;
// The lanes of the pieces above the plot, one for each depth that has a piece.
constexpr int kLanes = 3, kLaneHeight = 18;

// A band's colour for each piece in turn (red, green, blue), soft enough for the line to show.
constexpr double kBandColours[][3] = {
    {0.90, 0.62, 0.00}, {0.34, 0.71, 0.91}, {0.00, 0.62, 0.45}, {0.80, 0.47, 0.65}, {0.84, 0.37, 0.00}, {0.94, 0.89, 0.26},
};

// Where the write of the PNG stands: the file and the first error.
struct PngSink {
    int descriptor;
    int error;
};

cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
    PngSink& sink = *static_cast<PngSink*>(closure);
    while (length > 0) {
        const ssize_t written = write(sink.descriptor, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            sink.error = written < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += written;
        length -= static_cast<unsigned int>(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Text with its left end at x and its baseline at y.
void Text(cairo_t* cairo, double x, double y, const std::string& text) {
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, text.c_str());
}

double TextWidth(cairo_t* cairo, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, text.c_str(), &extents);
    return extents.x_advance;
}

std::string Hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

}  // namespace

bool ReadPlotSize(const std::string& text, int* width, int* height) {
    const std::size_t times = text.find('x');
    if (times == std::string::npos) return false;
    const auto read = [](const std::string& digits, int* value) {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        *value = std::stoi(digits);
        return *value >= kPlotSmallest && *value <= kPlotLargest;
    };
    int readWidth = 0, readHeight = 0;
    if (!read(text.substr(0, times), &readWidth) || !read(text.substr(times + 1), &readHeight)) return false;
    *width = readWidth;
    *height = readHeight;
    return true;
}

EntropyPlot::EntropyPlot(LONGLONG fileSize, int width, int height)
    : m_fileSize(fileSize), m_width(width), m_height(height),
      m_columns(static_cast<std::size_t>(std::max(1, width - kLeft - kRight))) {}

void EntropyPlot::AddBlock(const BlockEntropy& block) {
    const LONGLONG end = std::min(m_fileSize, block.start + block.length);
    if (block.length <= 0 || block.start >= end) return;
    // Column c covers the bytes [c * N / C, (c + 1) * N / C).
    const __int128 columns = static_cast<__int128>(m_columns.size()), size = m_fileSize;
    const auto columnStart = [&](std::size_t column) {
        return static_cast<LONGLONG>(static_cast<__int128>(column) * size / columns);
    };
    std::size_t column = static_cast<std::size_t>(static_cast<__int128>(block.start) * columns / size);
    for (; column < m_columns.size() && columnStart(column) < end; ++column) {
        const LONGLONG from = std::max(block.start, columnStart(column));
        const LONGLONG to = std::min(end, columnStart(column + 1));
        if (to <= from) continue;
        Column& shown = m_columns[column];
        shown.lowest = std::min(shown.lowest, block.entropy);
        shown.highest = std::max(shown.highest, block.entropy);
        shown.sum += block.entropy * static_cast<double>(to - from);
        shown.weight += static_cast<double>(to - from);
    }
}

void EntropyPlot::AddPiece(const PicturedPiece& piece) {
    if (piece.depth >= 0 && piece.depth < kLanes && m_pieces.size() < 100000) m_pieces.push_back(piece);
}

int EntropyPlot::Write(const std::string& path, const std::string& title) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    cairo_t* cairo = cairo_create(surface);
    int lanes = 0;
    for (const PicturedPiece& piece : m_pieces) lanes = std::max(lanes, piece.depth + 1);
    const double left = kLeft, top = kTop + lanes * kLaneHeight, right = m_width - kRight, bottom = m_height - kBottom;
    const double plotWidth = right - left, plotHeight = std::max(10.0, bottom - top);
    const auto xOf = [&](LONGLONG address) {
        return m_fileSize <= 0 ? left : left + plotWidth * static_cast<double>(address) / static_cast<double>(m_fileSize);
    };
    const auto yOf = [&](double entropy) { return bottom - plotHeight * entropy / 8; };

    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, 11);

    // The pieces: each in the lane of its depth, its type inside where there is room, and each
    // outer one as a band over the plot as well. Neighbours in a lane take turns of colour.
    int turn[kLanes] = {};
    for (const PicturedPiece& piece : m_pieces) {
        const double* colour = kBandColours[turn[piece.depth]++ % (sizeof kBandColours / sizeof kBandColours[0])];
        const double from = std::floor(xOf(piece.start));
        const double to = std::max(from + 1, std::ceil(xOf(std::min(m_fileSize, piece.start + piece.length))));
        if (piece.depth == 0) {
            cairo_set_source_rgba(cairo, colour[0], colour[1], colour[2], 0.22);
            cairo_rectangle(cairo, from, top, to - from, plotHeight);
            cairo_fill(cairo);
        }
        const double laneTop = kTop + piece.depth * kLaneHeight;
        cairo_set_source_rgba(cairo, colour[0], colour[1], colour[2], 0.75);
        cairo_rectangle(cairo, from, laneTop + 1, to - from, kLaneHeight - 2);
        cairo_fill(cairo);
        const double width = TextWidth(cairo, piece.type);
        if (width + 6 <= to - from) {
            cairo_set_source_rgb(cairo, 0.05, 0.05, 0.05);
            Text(cairo, from + 3, laneTop + kLaneHeight - 5, piece.type);
        }
    }
    cairo_set_font_size(cairo, 12);

    // The entropy's scale: a line every bit, a number every two.
    cairo_set_line_width(cairo, 1);
    for (int bits = 0; bits <= 8; ++bits) {
        const double y = static_cast<int>(yOf(bits)) + 0.5;
        cairo_set_source_rgb(cairo, 0.85, 0.85, 0.85);
        cairo_move_to(cairo, left, y);
        cairo_line_to(cairo, right, y);
        cairo_stroke(cairo);
        if (bits % 2 == 0) {
            const std::string number = std::to_string(bits);
            cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
            Text(cairo, left - 8 - TextWidth(cairo, number), y + 4, number);
        }
    }
    cairo_save(cairo);
    cairo_move_to(cairo, 16, (top + bottom) / 2 + TextWidth(cairo, "bits per byte") / 2);
    cairo_rotate(cairo, -3.14159265358979 / 2);
    cairo_show_text(cairo, "bits per byte");
    cairo_restore(cairo);

    // The addresses: a tick at every multiple of a power of two, as many as have room.
    const int mostTicks = std::max(2, static_cast<int>(plotWidth / 110));
    unsigned long long step = 1;
    while (m_fileSize > 0 && static_cast<unsigned long long>(m_fileSize) / step > static_cast<unsigned long long>(mostTicks)) {
        step *= 2;
    }
    for (unsigned long long address = 0; m_fileSize > 0 && address <= static_cast<unsigned long long>(m_fileSize);
         address += step) {
        const double x = static_cast<int>(xOf(static_cast<LONGLONG>(address))) + 0.5;
        cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
        cairo_move_to(cairo, x, bottom);
        cairo_line_to(cairo, x, bottom + 5);
        cairo_stroke(cairo);
        const std::string label = Hex(address);
        const double width = TextWidth(cairo, label);
        Text(cairo, std::min(std::max(0.0, x - width / 2), m_width - width), bottom + 18, label);
        if (address > static_cast<unsigned long long>(m_fileSize) - step) break;
    }
    const std::string axis = "address (" + std::to_string(m_fileSize) + " bytes)";
    Text(cairo, (left + right - TextWidth(cairo, axis)) / 2, m_height - 8, axis);

    // The frame and the title; the entropy goes over the frame, so that a line at 0 or 8 bits
    // shows.
    cairo_set_source_rgb(cairo, 0.1, 0.1, 0.1);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, left + 0.5, top + 0.5, plotWidth - 1, plotHeight - 1);
    cairo_stroke(cairo);
    cairo_set_font_size(cairo, 14);
    Text(cairo, left, kTop - 12, title + ": entropy against the address");

    // The entropy: the range of each column's blocks, and a line through their means.
    cairo_set_source_rgb(cairo, 0.55, 0.70, 0.90);
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        const Column& shown = m_columns[column];
        if (shown.weight <= 0 || shown.highest - shown.lowest < 0.02) continue;
        const double x = left + static_cast<double>(column) + 0.5;
        cairo_move_to(cairo, x, yOf(shown.lowest));
        cairo_line_to(cairo, x, yOf(shown.highest));
    }
    cairo_stroke(cairo);
    cairo_set_source_rgb(cairo, 0.0, 0.22, 0.55);
    cairo_set_line_width(cairo, 1.5);
    bool drawing = false;
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        const Column& shown = m_columns[column];
        if (shown.weight <= 0) {
            drawing = false;
            continue;
        }
        const double x = left + static_cast<double>(column) + 0.5, y = yOf(shown.sum / shown.weight);
        if (drawing) {
            cairo_line_to(cairo, x, y);
        } else {
            cairo_move_to(cairo, x, y);
            cairo_line_to(cairo, x + 0.5, y);
        }
        drawing = true;
    }
    cairo_stroke(cairo);

    cairo_destroy(cairo);

    cairo_surface_flush(surface);
    int error = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? 0 : EINVAL;
    if (error == 0) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0) {
            error = errno;
        } else {
            PngSink sink{descriptor, 0};
            if (cairo_surface_write_to_png_stream(surface, WritePng, &sink) != CAIRO_STATUS_SUCCESS) {
                error = sink.error != 0 ? sink.error : EINVAL;
            }
            if (close(descriptor) != 0 && error == 0) error = errno;
        }
    }
    cairo_surface_destroy(surface);
    // The fonts' caches go too: kelto-cli draws one picture, and a leak check at its end should
    // see nothing of them.
    cairo_debug_reset_static_data();
    FcFini();
    return error;
}
