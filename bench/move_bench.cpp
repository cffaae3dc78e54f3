// Moving one entry into another area whose list holds 100,000 entries (the
// list of tools/big_list.h), beside the /H1 header run on that same list:
//
//   BM_MoveEntryToBigList   M on a one-entry area: the file renamed into
//                           the big area's directory and the entry merged
//                           into its list, which is rewritten whole
//   BM_RunHeaderOnBigList   the header run (load, standard header, save)
//
// The goal: BM_MoveEntryToBigList at most 1.5 times BM_RunHeaderOnBigList.
// Every run starts from a fresh copy of the big list and a fresh source
// (made outside the timing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_ops/move_area.h"
#include "frame/batch.h"
#include "frame/workspace.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "tests/support/quiet_stdout.h"
#include "tests/support/temp_dir.h"
#include "tools/big_list.h"

namespace koram {
namespace {

BatchReporter batch;

using test_support::QuietStdout;

constexpr long ENTRIES = 100'000;

// Drive C: in a scratch directory with the areas SRC and BIG.
class Tree {
 public:
  Tree() : drives_("KORAM_DRIVES", ("C=" + dir_.path()).c_str()) {
    dir_.mkdir("SRC");
    dir_.mkdir("BIG");
    dir_.write("original", big_list_text(ENTRIES));
    default_configuration(config);
    config.default_sort = 1;
  }
  void fresh() const {
    std::filesystem::copy_file(dir_ / "original", dir_ / "BIG/KOFILES.BBS",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir_ / "BIG/MOVING.ZIP");
    dir_.write("SRC/MOVING.ZIP", "the moving file");
    dir_.write("SRC/KOFILES.BBS", "MOVING.ZIP      0,015  03-07-94  The entry that moves\r\n\x1A");
  }
  AreaTable areas() const {
    const area_entry areas[] = {
        {"Source", "C:\\SRC\\", "C:\\SRC\\KOFILES.BBS", AREA_NORMAL},
        {"Big area", "C:\\BIG\\", "C:\\BIG\\KOFILES.BBS", AREA_NORMAL},
    };
    return AreaTable(areas);
  }
  std::string big_list() const { return dir_ / "BIG/KOFILES.BBS"; }

 private:
  test_support::TempDir dir_{"koram-move-bench"};
  test_support::ScopedEnv drives_;
};

const Tree& tree() {
  static const Tree t;
  return t;
}

void BM_MoveEntryToBigList(benchmark::State& state) {
  const Tree& t = tree();
  AreaTable areas = t.areas();
  HeadlessConsole console;
  OpenList open;
  for (auto _ : state) {
    state.PauseTiming();
    t.fresh();
    if (!load_file_list(open.list, areas, 0, batch).reported(batch))
      state.SkipWithError("source not loaded");
    open.view = fresh_list_view(open.list.last_entry());
    state.ResumeTiming();
    if (!move_entry_to_area(open, areas, 0, 1) || open.list.last_entry() != -1)
      state.SkipWithError("the entry did not move");
  }
  open.list.clear();
}

void BM_RunHeaderOnBigList(benchmark::State& state) {
  const Tree& t = tree();
  Workspace work{t.areas(), {}};
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    t.fresh();
    state.ResumeTiming();
    run_on_area(work, RUN_HEADER, 1, batch, "");
  }
}

BENCHMARK(BM_MoveEntryToBigList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunHeaderOnBigList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koram
