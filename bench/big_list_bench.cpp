// The program on big lists of 100,000, 1,000,000 and 5,000,000 entries (the
// lists of tools/big_list.h, about 100 bytes an entry), in-process, each
// measure beside the plain work it is held against:
//
//   BM_Cat/n            reading the list file to nowhere, as cat does
//   BM_CopyFsync/n      copying the list file to a new file and flushing
//                       that, as cp and then fsync do
//   BM_RunHeader/n      the /H1 run (load, standard header, save)
//   BM_RunSortName/n    the /SF1 run (load, sort by name, save); counters:
//                       the peak resident memory above what the process held
//                       before, per byte of the list file
//   BM_LoadList/n       the parse alone: the list loaded in a batch run and
//                       released
//   BM_WriteAsLoaded/n  the list's bytes put together and handed to a writer
//   BM_WriteSorted/n    that keeps nothing, as loaded and once sorted by name
//   BM_EnterArea/n      entering the area on the file area screen (headless)
//                       up to the first screen, and leaving it
//   BM_SearchNearEnd/n  T on that screen for the text of the tenth entry
//                       from the end, from the first entry to the match
//
// The goals: BM_SearchNearEnd no slower than BM_EnterArea; BM_RunSortName at
// most 1.5 times BM_RunHeader; BM_RunHeader at most 3 times BM_CopyFsync;
// BM_EnterArea stated beside BM_Cat and BM_LoadList. Every batch run starts from a fresh
// copy of the unsorted list (made outside the timing).
//
// The 5,000,000-entry lists take about 500 MB each on disk and a minute or
// so to set up; pick sizes with --benchmark_filter (e.g. '/1000000$').
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "frame/area_commands.h"
#include "frame/batch.h"
#include "frame/command_line.h"
#include "frame/workspace.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "screen/file_area.h"
#include "screen/text_search.h"
#include "tests/support/quiet_stdout.h"
#include "tests/support/temp_dir.h"
#include "tools/big_list.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test_support::QuietStdout;

const std::string& bench_dir() {
  static const test_support::TempDir dir("koram-big-bench");
  return dir.path();
}

// The unsorted list of n entries, written once; the area's list file is a
// copy of it.
const std::string& original_path(long n) {
  static std::map<long, std::string> paths;
  auto it = paths.find(n);
  if (it != paths.end()) return it->second;
  std::string path = bench_dir() + "/original." + std::to_string(n);
  test_support::write_file(path, big_list_text(n));
  return paths[n] = path;
}

std::string list_path(long n) { return bench_dir() + "/KOFILES." + std::to_string(n); }

void fresh_copy(long n) {
  std::filesystem::copy_file(original_path(n), list_path(n),
                             std::filesystem::copy_options::overwrite_existing);
}

// A workspace of one area whose list is the copy for n entries.
Workspace one_area(long n) {
  const std::string list_file = list_path(n);
  default_configuration(config);
  const area_entry areas[] = {{"Big area", "C:\\BIG\\", list_file, AREA_NORMAL}};
  return Workspace{AreaTable(areas), {}};
}

constexpr std::size_t IO_BLOCK = 128 * 1024;

void BM_Cat(benchmark::State& state) {
  const std::string& path = original_path(state.range(0));
  std::string block(IO_BLOCK, '\0');
  for (auto _ : state) {
    int in = open(path.c_str(), O_RDONLY);
    while (read(in, block.data(), block.size()) > 0) {
    }
    close(in);
  }
}

void BM_CopyFsync(benchmark::State& state) {
  const std::string& path = original_path(state.range(0));
  const std::string copy = bench_dir() + "/copy";
  std::string block(IO_BLOCK, '\0');
  for (auto _ : state) {
    int in = open(path.c_str(), O_RDONLY);
    int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t got;
    while ((got = read(in, block.data(), block.size())) > 0)
      if (write(out, block.data(), static_cast<std::size_t>(got)) != got)
        state.SkipWithError("write");
    fsync(out);
    close(out);
    close(in);
    state.PauseTiming();
    std::filesystem::remove(copy);
    state.ResumeTiming();
  }
}

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
  return -1;
}

std::string first_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(4096, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void batch_run(benchmark::State& state, RunMode run_mode) {
  const long n = state.range(0);
  Workspace work = one_area(n);
  QuietStdout quiet;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_copy(n);
    // Resets the peak resident size to the present one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS:");
    state.ResumeTiming();
    run_on_area(work, run_mode, 0, batch, "");
    state.PauseTiming();
    peak = std::max(peak, static_cast<double>(status_kb("VmHWM:") - before) * 1024.0);
    // Both runs change the list's first bytes (header, first entries).
    if (first_bytes(list_path(n)) == first_bytes(original_path(n)))
      state.SkipWithError("the run left the list as it was");
    state.ResumeTiming();
  }
  const double file_bytes = static_cast<double>(std::filesystem::file_size(original_path(n)));
  state.counters["peak_per_file_byte"] = peak / file_bytes;
}

void BM_RunHeader(benchmark::State& state) { batch_run(state, RUN_HEADER); }
void BM_RunSortName(benchmark::State& state) { batch_run(state, RUN_SORT_NAME); }

void BM_LoadList(benchmark::State& state) {
  const long n = state.range(0);
  Workspace work = one_area(n);
  fresh_copy(n);
  QuietStdout quiet;
  for (auto _ : state) {
    if (!load_file_list(work.open_list.list, work.areas, 0, batch).reported(batch))
      state.SkipWithError("list not loaded");
    work.open_list.list.clear();
  }
}

// The list written to nowhere, as loaded (records in memory order) and once
// sorted by name (records scattered): the writer's own share of /H1 and /SF1.
void write_list(benchmark::State& state, bool sorted) {
  const long n = state.range(0);
  Workspace work = one_area(n);
  fresh_copy(n);
  QuietStdout quiet;
  FileList& list = work.open_list.list;
  if (!load_file_list(list, work.areas, 0, batch).reported(batch))
    state.SkipWithError("list not loaded");
  if (sorted) sort_entries(list, SortOrder::file_name);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    write_file_list(list, [&bytes](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  list.clear();
}

void BM_WriteAsLoaded(benchmark::State& state) { write_list(state, false); }
void BM_WriteSorted(benchmark::State& state) { write_list(state, true); }

void BM_EnterArea(benchmark::State& state) {
  const long n = state.range(0);
  Workspace work = one_area(n);
  fresh_copy(n);
  HeadlessConsole console;
  for (auto _ : state) {
    // The first screen is shown when the first key is read; Esc leaves.
    console->push_key(key::ESC);
    enter_area(work, 0);
    if (work.open_list.view.last != n - 1) state.SkipWithError("list not loaded");
  }
}

void BM_SearchNearEnd(benchmark::State& state) {
  const long n = state.range(0);
  Workspace work = one_area(n);
  fresh_copy(n);
  HeadlessConsole console;
  if (!load_file_list(work.open_list.list, work.areas, 0, sysop).reported(sysop))
    state.SkipWithError("list not loaded");
  {
    ListWindow list;
    KeySummaryWindow summary;
    show_key_summary(work.areas, 0, 1);
    const std::string text = "Program " + std::to_string(n - 10) + ",";
    for (auto _ : state) {
      state.PauseTiming();
      work.open_list.view = fresh_list_view(work.open_list.list.last_entry());
      draw_rows(work.open_list);
      std::string search_text;
      console->push_text(text);
      console->push_keys({key::ENTER, key::ESC});
      state.ResumeTiming();
      // Stops at the match, where Esc ends the search.
      if (text_search(work.open_list, SearchScope::this_area, search_text) ||
          work.open_list.view.selected != n - 10)
        state.SkipWithError("no match where it should be");
    }
  }
  work.open_list.list.clear();
}

void big_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100'000)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Cat)->Apply(big_sizes);
BENCHMARK(BM_CopyFsync)->Apply(big_sizes);
BENCHMARK(BM_RunHeader)->Apply(big_sizes);
BENCHMARK(BM_RunSortName)->Apply(big_sizes);
BENCHMARK(BM_LoadList)->Apply(big_sizes);
BENCHMARK(BM_WriteAsLoaded)->Apply(big_sizes);
BENCHMARK(BM_WriteSorted)->Apply(big_sizes);
BENCHMARK(BM_EnterArea)->Apply(big_sizes);
BENCHMARK(BM_SearchNearEnd)->Apply(big_sizes);

}  // namespace
}  // namespace koram
