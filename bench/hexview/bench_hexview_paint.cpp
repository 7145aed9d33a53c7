// The hex view control's own work must not grow with its data: one full paint of a 1000 x 600
// view (off-screen bitmap, three columns, selection, one blit), mapping a point to a byte and
// placing the caret. Each runs on 4 KiB and on 512 MiB of data side by side; compare.sh prints
// the ratio of the two. The control is a real one in a dialog, so this needs a display (the
// script runs it on a private Xvfb). The 512 MiB come from calloc, whose pages cost nothing until
// a paint reads the rows it shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "HexEditBase.h"
#include "WinApp.h"

namespace {

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

CHexEditBase* g_view = nullptr;
int g_status = 0;

constexpr UINT kRunBenchmarks = WM_USER + 1;
constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 600;

// The view as the main dialog sets it up, with the given bytes, scrolled to the end, and a
// selection through the shown rows.
std::unique_ptr<BYTE, FreeDeleter> ShowBytes(benchmark::State& state) {
    const UINT length = static_cast<UINT>(state.range(0));
    std::unique_ptr<BYTE, FreeDeleter> data(static_cast<BYTE*>(std::calloc(length, 1)));
    if (!data) {
        state.SkipWithError("no memory for the data");
        return data;
    }
    g_view->AttachData(data.get(), length, false);
    // The caret to the last byte scrolls its row, the last, into view: the top row is the last
    // one the view can have.
    g_view->MoveCaret(static_cast<int>(length - 1), false);
    const UINT shownFirst = g_view->GetGeometry().MaxTopRow() * g_view->GetGeometry().Layout().nBytesPerRow;
    g_view->SetSelection(shownFirst + 5, length - 40, false, false);
    return data;
}

void PaintFullView(benchmark::State& state) {
    const auto data = ShowBytes(state);
    if (!data) return;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&memory, kViewWidth, kViewHeight);
    CBitmap* previous = memory.SelectObject(&bitmap);
    for (auto _ : state) {
        PrintWindow(g_view->m_hWnd, memory.GetSafeHdc(), 0);
    }
    memory.SelectObject(previous);
    state.SetLabel(std::to_string(g_view->GetGeometry().Layout().nVisibleRows) + " rows of " +
                   std::to_string(g_view->GetGeometry().Layout().nBytesPerRow));
    g_view->SetData(nullptr, 0, false);
}

void PointToPosition(benchmark::State& state) {
    const auto data = ShowBytes(state);
    if (!data) return;
    LONG x = 0;
    LONG y = 0;
    for (auto _ : state) {
        x = (x + 37) % kViewWidth;
        y = (y + 11) % kViewHeight;
        UINT position = 0;
        bool high = false;
        g_view->PointToPosition(POINT{x, y}, position, high);
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(high);
    }
    g_view->SetData(nullptr, 0, false);
}

void MoveCaret(benchmark::State& state) {
    const auto data = ShowBytes(state);
    if (!data) return;
    g_view->SetFocus();
    const UINT first = g_view->GetGeometry().MaxTopRow() * g_view->GetGeometry().Layout().nBytesPerRow;
    UINT step = 0;
    for (auto _ : state) {
        step = (step + 7) % 300;
        const int delta =
            static_cast<int>(first + step) - static_cast<int>(g_view->GetCaretPosition());
        g_view->MoveCaret(delta, (step & 1) != 0);
    }
    g_view->SetData(nullptr, 0, false);
}

constexpr long long kSmall = 4 * 1024;
constexpr long long kLarge = 512LL * 1024 * 1024;

BENCHMARK(PaintFullView)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(PointToPosition)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(MoveCaret)->Arg(kSmall)->Arg(kLarge);

// A dialog that holds the view and runs the benchmarks once its modal loop runs.
class BenchDialog : public CDialog {
public:
    BenchDialog() {
        m_template = DialogTemplate{0, "Hex view paint", 600, 360, WS_POPUP | WS_CAPTION, 0,
                                    "MS Shell Dlg", 8, nullptr, 0};
        InitModalIndirect(&m_template);
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const RECT rect{0, 0, kViewWidth + 10, kViewHeight + 10};  // the view inside the inset
        if (!m_view.Create("CHexEditBase", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, rect, this, 1012)) {
            std::fprintf(stderr, "The hex view could not be created.\n");
            g_status = 1;
            EndDialog(IDABORT);
            return FALSE;
        }
        m_view.SetAddressDigits(8, false);
        m_view.SetBytesPerRow(8, true, false);
        m_view.SetShowAddress(true, false);
        m_view.SetShowCharacters(true, false);
        g_view = &m_view;
        PostMessage(kRunBenchmarks);
        return TRUE;
    }

    LRESULT OnRunBenchmarks(WPARAM, LPARAM) {
        benchmark::RunSpecifiedBenchmarks();
        EndDialog(IDOK);
        return 0;
    }

    DECLARE_MESSAGE_MAP()

private:
    DialogTemplate m_template{};
    CHexEditBase m_view;
};

BEGIN_MESSAGE_MAP(BenchDialog, CDialog)
    ON_MESSAGE(kRunBenchmarks, &BenchDialog::OnRunBenchmarks)
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "The paint benchmark needs a display (xvfb-run).\n");
        return 1;
    }
    {
        BenchDialog dialog;
        dialog.DoModal();
    }
    g_view = nullptr;
    AfxWinTerm();
    benchmark::Shutdown();
    return g_status;
}
