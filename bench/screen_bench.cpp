// Keys on the file area screen over a 100,000-entry list, through the
// headless back end: each measured key goes through the command loop as the
// sysop's would (status window brought up to date, the key read, which shows
// the screen, and the key acted on).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "frame/area_commands.h"
#include "platform/terminal/console.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "screen/file_area.h"

namespace {

using namespace koram;  // NOLINT: benchmark file, names from one project only

constexpr int ENTRIES = 100'000;

// The screen of one area with a big list, set up once for all benchmarks.
class BigArea {
 public:
  BigArea() {
    default_configuration(config);
    const area_entry areas[] = {
        {"A big area", "C:\\BIG\\", "C:\\BIG\\KOFILES.BBS", AREA_NORMAL},
    };
    work_.areas = AreaTable(areas);
    work_.open_list.list.clear();
    work_.open_list.list.entries.reserve(ENTRIES);
    for (int i = 0; i < ENTRIES; ++i) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "FILE%05d.ZIP    123,456  01-02-93  A file of the area, number %d%s\n", i, i,
                    i % 3 == 0 ? "\x02"
                                 "with a second piece"
                               : "");
      work_.open_list.list.entries.emplace_back(line);
    }
    work_.open_list.view = fresh_list_view(work_.open_list.list.last_entry());
    summary_.emplace();
    list_.emplace();
    show_key_summary(work_.areas, 0, 1);
    draw_rows(work_.open_list);
    loop_.emplace(work_, 0);
  }

  // One key through the loop.
  void key(Key k) {
    console_->push_key(k);
    loop_->refresh_status();
    loop_->act(read_key());
  }
  // Puts the view back without measuring it.
  void view_at_top() {
    work_.open_list.view = fresh_list_view(work_.open_list.list.last_entry());
    draw_rows(work_.open_list);
  }
  void view_at_end() {
    list_end(work_.open_list.view);
    draw_rows(work_.open_list);
  }
  const list_view& view() const { return work_.open_list.view; }

 private:
  HeadlessConsole console_;
  std::optional<KeySummaryWindow> summary_;
  std::optional<ListWindow> list_;
  Workspace work_;
  std::optional<AreaCommandLoop> loop_;
};

BigArea& big_area() {
  static BigArea area;
  return area;
}

// A key that moves down the list, pressed over and over; the view goes back
// to the top (untimed) whenever it reaches the last entry.
void BM_Forward(benchmark::State& state, Key k) {
  BigArea& area = big_area();
  area.view_at_top();
  for (auto _ : state) {
    if (area.view().selected == area.view().last) {
      state.PauseTiming();
      area.view_at_top();
      state.ResumeTiming();
    }
    area.key(k);
  }
}
BENCHMARK_CAPTURE(BM_Forward, Down, key::DOWN);
BENCHMARK_CAPTURE(BM_Forward, PgDn, key::PGDN);

// A key that jumps to one end of the list, pressed each time from the other
// end (set untimed).
void BM_Jump(benchmark::State& state, Key k, bool from_top) {
  BigArea& area = big_area();
  for (auto _ : state) {
    state.PauseTiming();
    if (from_top)
      area.view_at_top();
    else
      area.view_at_end();
    state.ResumeTiming();
    area.key(k);
  }
}
BENCHMARK_CAPTURE(BM_Jump, End, key::END, true);
BENCHMARK_CAPTURE(BM_Jump, Home, key::HOME, false);

}  // namespace
