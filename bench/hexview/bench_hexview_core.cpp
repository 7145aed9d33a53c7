// The hex view's per-paint and per-mouse-event work must not grow with the data: a paint formats
// only the visible rows, and mapping a point or placing the caret is arithmetic on the layout.
// Each benchmark runs on 4 KiB and on 512 MiB of data side by side; compare.sh prints the ratio
// of the two. The 512 MiB buffer comes from calloc, whose pages stay untouched (and so cost no
// memory) except for the rows that a paint reads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "HexCaretMouse.h"
#include "HexLayout.h"
#include "HexRowText.h"

namespace {

using namespace hexview;

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

// A multi-line view of 600 by 328 pixels with an 8 by 16 cell: address, hex and character
// columns, bytes per row fitted to the width, 20 full rows and a partial one.
LayoutResult ViewOf(UINT length) {
    LayoutInput input{};
    input.nCharWidth = 8;
    input.nRowHeight = 16;
    input.rcClient = {0, 0, 610, 338};
    input.bMultiLine = true;
    input.nBytesPerRowSetting = 16;
    input.bAutoBytesPerRow = true;
    input.nAddressDigits = 8;
    input.bShowAddress = true;
    input.bShowCharacters = true;
    input.nLength = length;
    return ComputeLayout(input);
}

// The text work of one paint, scrolled to the end of the data, with a selection through it.
void PaintRowText(benchmark::State& state) {
    const UINT length = static_cast<UINT>(state.range(0));
    std::unique_ptr<BYTE, FreeDeleter> data(static_cast<BYTE*>(std::calloc(length, 1)));
    if (!data) {
        state.SkipWithError("no memory for the data");
        return;
    }
    const LayoutResult view = ViewOf(length);
    const HexLayout& layout = view.layout;
    const HexPos top = view.nMaxTopRow;
    const std::optional<HexRange> selection =
        HexRange{length / 2 > 100 ? length - 100 : 0, length - 10};

    char address[kAddressBufferLength];
    char hex[kHexRowBufferLength];
    char chars[kCharRowBufferLength];
    for (auto _ : state) {
        const ShownRows rows = ShownRowRange(layout, top, length);
        const RECT hexColumn = HexColumnRect(layout, 0);
        for (UINT i = 0; i < rows.nCount; ++i) {
            const RowBytes bytes = BytesOfRow(rows.nFirstRow + i, layout.nBytesPerRow, length);
            const BYTE* row = data.get() + bytes.nFirst;
            FormatAddress(bytes.nFirst, 8, address, sizeof address);
            const size_t hexLength = FormatHexRow(row, bytes.nCount, hex, sizeof hex);
            FormatCharRow(row, bytes.nCount, chars, sizeof chars);
            const RowSelection part =
                HexRowSelection(bytes.nFirst, bytes.nCount, selection, hexLength);
            const RECT rowRect = RowRect(hexColumn, i, layout.nRowHeight);
            benchmark::DoNotOptimize(HexSelectionRects(rowRect, part, layout.nCharWidth));
            benchmark::DoNotOptimize(address);
            benchmark::DoNotOptimize(hex);
            benchmark::DoNotOptimize(chars);
        }
    }
    state.SetLabel(std::to_string(ShownRowRange(layout, top, length).nCount) + " rows");
}

// What one mouse move during a drag computes: the byte under the point, the caret's place, the
// selection and the scroll request, over points spread across the view.
void MapPointAndPlaceCaret(benchmark::State& state) {
    const UINT length = static_cast<UINT>(state.range(0));
    const LayoutResult view = ViewOf(length);
    const HexLayout& layout = view.layout;
    const UINT top = view.nMaxTopRow / 2;
    const UINT anchor = top * layout.nBytesPerRow;
    LONG x = 0, y = 0;
    for (auto _ : state) {
        x = (x + 37) % 620;
        y = (y + 11) % 360;
        const HexPosition position = PointToPosition({x, y}, layout, top, 0, length);
        const CaretPlacement caret =
            CaretGeometry(layout, top, 0, length, position.nPos, position.bHighNibble);
        const Selection selection = SelectionBetween(anchor, position.nPos);
        const ScrollIntoViewResult scroll = ScrollIntoView(
            position.nPos, position.nPos, layout, top, 0, view.nMaxTopRow, view.nMaxHorzOffset);
        benchmark::DoNotOptimize(caret);
        benchmark::DoNotOptimize(selection);
        benchmark::DoNotOptimize(scroll);
    }
}

void ComputeViewLayout(benchmark::State& state) {
    const UINT length = static_cast<UINT>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ViewOf(length));
    }
}

constexpr long long kSmall = 4 * 1024;
constexpr long long kLarge = 512LL * 1024 * 1024;

BENCHMARK(PaintRowText)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(MapPointAndPlaceCaret)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(ComputeViewLayout)->Arg(kSmall)->Arg(kLarge);

}  // namespace

BENCHMARK_MAIN();
