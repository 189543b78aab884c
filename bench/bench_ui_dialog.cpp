// A dialog of 200 controls (labels, edits, combo boxes, check boxes, radio
// buttons in group boxes, an owner-drawn tab control) read from its template,
// created with every window and font, laid out again (every control moved)
// and drawn to a picture - the work of opening one large page. Reports the
// milliseconds per dialog (counter "ms_per_dialog"; the goal is well under
// 100 ms) and the share of each phase.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/Goals.h"
#include "platform/ui/dialog.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"

namespace {

std::string TwoHundredControlTemplate() {
  std::string text = "dialog 500 \"Large page\" 0 0 660 420\n  style WS_CHILD | DS_CONTROL\n  font 8 \"MS Shell Dlg\"\n";
  int id = 1000;
  text += "  tab " + std::to_string(id++) + " \"\" 4 4 652 14 TCS_OWNERDRAWFIXED\n";
  // 4 columns x 11 rows of groups; each row of a column: label, edit, combo, check = 4 controls.
  for (int column = 0; column < 4 && id < 1199; ++column) {
    const int x = 4 + column * 164;
    text += "  groupbox " + std::to_string(id++) + " \"Block " + std::to_string(column + 1) + "\" " + std::to_string(x) +
            " 22 160 394\n";
    for (int row = 0; row < 12 && id < 1196; ++row) {
      const int y = 34 + row * 31;
      text += "  static " + std::to_string(id++) + " \"Parameter " + std::to_string(row) + ":\" " + std::to_string(x + 4) +
              " " + std::to_string(y) + " 60 10\n";
      text += "  edit " + std::to_string(id++) + " \"12.5\" " + std::to_string(x + 66) + " " + std::to_string(y - 2) +
              " 40 12 ex WS_EX_CLIENTEDGE\n";
      text += "  combo " + std::to_string(id++) + " \"\" " + std::to_string(x + 108) + " " + std::to_string(y - 2) +
              " 48 12\n";
      text += "  checkbox " + std::to_string(id++) + " \"Write\" " + std::to_string(x + 4) + " " +
              std::to_string(y + 12) + " 50 10\n";
    }
  }
  while (id < 1200) {
    text += "  radio " + std::to_string(id) + " \"Mode\" " + std::to_string(60 + (id % 8) * 70) + " 404 40 10\n";
    ++id;
  }
  text += "end\n";
  return text;
}

void BM_CreateLayOutAndRender200ControlDialog(benchmark::State& state) {
  platform::win::EnsureMessageQueue();
  const std::string text = TwoHundredControlTemplate();
  std::string error;
  auto parsed = platform::ui::ParseDialogTemplates(text, "bench.dlg", &error);
  if (!parsed || parsed->front().items.size() != 200) {
    state.SkipWithError(("template: " + error).c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  double createMs = 0, layoutMs = 0, renderMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto dialogs = platform::ui::ParseDialogTemplates(text, "bench.dlg", &error);
    CDialog dialog;
    HWND hwnd = platform::ui::CreateDialogFromTemplate(dialogs->front(), &dialog, nullptr);
    const auto t1 = Clock::now();
    for (HWND child : platform::ui::ChildWindows(hwnd)) {
      RECT r = platform::ui::WindowRectInParent(child);
      ::MoveWindow(child, r.left + 1, r.top + 1, r.Width(), r.Height(), FALSE);
    }
    const auto t2 = Clock::now();
    platform::ui::Picture picture = platform::ui::RenderWindow(hwnd);
    benchmark::DoNotOptimize(picture.Pixel(10, 10));
    const auto t3 = Clock::now();
    dialog.DestroyWindow();
    platform::win::PumpPendingMessages();
    createMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    layoutMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    renderMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_per_dialog"] = (createMs + layoutMs + renderMs) / n;
  state.counters["create_ms"] = createMs / n;
  state.counters["layout_ms"] = layoutMs / n;
  state.counters["render_ms"] = renderMs / n;
}
BENCHMARK(BM_CreateLayOutAndRender200ControlDialog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
