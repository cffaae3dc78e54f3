// File list load, save and sort on generated lists of 1,000, 13,100 and
// 100,000 entries (a first line with two description pieces and two
// continuation lines each, about 175 bytes an entry, behind the standard
// header block), against plain file I/O on the same bytes.
//
//   BM_PlainIO/n         read the list, write the same bytes to a temporary
//                        file, fsync it and rename it over the list: what
//                        load plus save must do at the least
//   BM_PlainIONoSync/n   the same without the fsync
//   BM_LoadSave/n        load_file_list_path + save_file_list_path (batch)
//   BM_Load/n, BM_Save/n the two halves
//   BM_Sort<order>/n     sort_entries on the loaded list in its file order
//   BM_PeakMemory/n      load + save once; counters: the list file's size, the
//                        peak resident memory above what the process held
//                        before, and their ratio
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "file_list/file_list.h"
#include "file_list/header.h"
#include "file_list/list_reader.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "platform/files/text_reader.h"
#include "tests/support/quiet_stdout.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

BatchReporter batch;

using test_support::QuietStdout;

// The directory is made on first use and lives until the program exits, so the lists in it serve
// all the benchmarks.
const std::string& bench_dir() {
  static const test_support::TempDir dir("koram-bench");
  return dir.path();
}

// The bytes of a generated list of n entries.
std::string generate_list(int n) {
  // Seeding with n gives a list of a given size the same contents on every run of the same build,
  // which keeps timings comparable.
  std::mt19937 rng(static_cast<unsigned>(n));
  std::tm today{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 16 December 2026. A fixed date keeps
  // the header independent of the clock.
  today.tm_year = 126;
  today.tm_mon = 11;
  today.tm_mday = 16;
  std::string text;
  for (const std::string& l : standard_header("Benchmark area", 1, false, n, "0", today)) text += l;
  const char* words[] = {"utility", "archive",   "game",    "text", "viewer", "for",  "the",
                         "DOS",     "shareware", "version", "new",  "fast",   "with", "sources"};
  // Adds whole words until len is reached, then cuts to exactly len characters, so the last word
  // may be broken off.
  auto sentence = [&](std::size_t len) {
    std::string s;
    while (s.size() < len) {
      if (!s.empty()) s += ' ';
      // The modulus must equal the number of strings in words.
      s += words[rng() % 14];
    }
    s.resize(len);
    return s;
  };
  for (int i = 0; i < n; ++i) {
    char name[16];
    // Seven digits make a 12-character name. Names are drawn independently, so a list can hold
    // duplicates.
    std::snprintf(name, sizeof name, "F%07u.ZIP", static_cast<unsigned>(rng() % 10000000));
    std::string line = name;
    line.resize(NAME_WIDTH, ' ');
    line += format_size_text(rng() % 5000000);
    // Month and day of month together repeat every 84 values, so the 1500 values give 420
    // different dates.
    unsigned day = rng() % 1500;  // many entries share a date
    char date[16];
    // For example, day 400 gives month 400 % 12 + 1 = 5, day 400 % 28 + 1 = 9 and year 400 / 336 +
    // 94 = 95, written 05-09-95. Days stop at 28, so the date exists in every month.
    std::snprintf(date, sizeof date, "  %02u-%02u-%02u  ", day % 12 + 1, day % 28 + 1,
                  (day / 336 + 94) % 100);
    line += date;
    // The mark inside this line separates its two description pieces; the next two lines begin
    // with the mark, which makes them continuations of the same entry.
    line += sentence(30) + LINE_BREAK_MARK + sentence(14) + "\r\n";
    line += LINE_BREAK_MARK + sentence(44) + "\r\n";
    line += LINE_BREAK_MARK + sentence(40) + "\r\n";
    text += line;
  }
  text += CTRL_Z;
  return text;
}

// The list file of n entries, written once.
const std::string& list_path(int n) {
  // Map elements don't move when others are added, so a returned reference stays valid while lists
  // of other sizes are made.
  static std::map<int, std::string> paths;
  auto it = paths.find(n);
  if (it != paths.end()) return it->second;
  std::string path = bench_dir() + "/kofiles." + std::to_string(n);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is handed out.
  std::ofstream(path, std::ios::binary) << generate_list(n);
  return paths[n] = path;
}

// Puts back the bytes it read, so each iteration does the same work and the shared list keeps its
// contents.
void plain_io(benchmark::State& state, bool sync) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  std::string bytes;
  for (auto _ : state) {
    int in = open(path.c_str(), O_RDONLY);
    // The offset of the end is the file's size; the second seek goes back to the start for
    // reading.
    off_t size = lseek(in, 0, SEEK_END);
    lseek(in, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    // read may deliver less than was asked for, so it is repeated until the buffer is full, or
    // until end of file or an error.
    while (got < bytes.size()) {
      ssize_t r = read(in, bytes.data() + got, bytes.size() - got);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    close(in);
    // The temporary file lies in the list's own directory, so the rename stays on one file system
    // and replaces the list in one step.
    std::string temp = path + ".tmp";
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Going on after a short write would rename a truncated file over the list that the other
    // benchmarks use.
    if (write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    // Flushed before the rename, so that the new contents are on the disk before they take the
    // list's name.
    if (sync) fsync(out);
    close(out);
    std::rename(temp.c_str(), path.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void BM_PlainIO(benchmark::State& state) { plain_io(state, true); }
void BM_PlainIONoSync(benchmark::State& state) { plain_io(state, false); }

// Each save goes back to the file it was loaded from, so the next iteration loads what this one
// saved. Unlike in BM_Load, releasing the list is part of the time.
void BM_LoadSave(benchmark::State& state) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  OpenList open_list;
  QuietStdout quiet;
  for (auto _ : state) {
    if (!load_file_list_path(open_list.list, path, batch).reported(batch))
      state.SkipWithError("load failed");
    if (!save_file_list_path(open_list, path).reported(batch)) state.SkipWithError("save failed");
    open_list.list.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_Load(benchmark::State& state) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  OpenList open_list;
  QuietStdout quiet;
  for (auto _ : state) {
    if (!load_file_list_path(open_list.list, path, batch).reported(batch))
      state.SkipWithError("load failed");
    // Releasing the entries is kept out of the time, but must happen before the next load.
    state.PauseTiming();
    open_list.list.clear();
    state.ResumeTiming();
  }
}

void BM_Save(benchmark::State& state) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  OpenList open_list;
  QuietStdout quiet;
  // Loaded once, outside the timing. After SkipWithError the loop below runs no iterations, so a
  // failed load is not saved over the list.
  if (!load_file_list_path(open_list.list, path, batch).reported(batch))
    state.SkipWithError("load failed");
  for (auto _ : state) {
    if (!save_file_list_path(open_list, path).reported(batch)) state.SkipWithError("save failed");
  }
  open_list.list.clear();
}

// Parses the list once and sorts a fresh copy in each iteration; sorting the same object again
// would measure input that is already in order.
void sort_bench(benchmark::State& state, SortOrder order) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  FileList original;
  {
    // The block frees the raw text before the timed loop starts.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read_file_list(bytes, original);
  }
  for (auto _ : state) {
    state.PauseTiming();
    FileList list = original;
    state.ResumeTiming();
    sort_entries(list, order);
    benchmark::DoNotOptimize(list.entries.data());
    state.PauseTiming();
    // Frees the sorted copy while the clock is stopped; otherwise its destructor would run inside
    // the timed part at the end of the loop body.
    list = FileList();
    state.ResumeTiming();
  }
}

void BM_SortName(benchmark::State& state) { sort_bench(state, SortOrder::file_name); }
void BM_SortAscending(benchmark::State& state) { sort_bench(state, SortOrder::ascending_date); }
void BM_SortDescending(benchmark::State& state) { sort_bench(state, SortOrder::descending_date); }

// Returns the number after a field such as "VmRSS:", in kB, or -1 when no line starts with it. n +
// 1 steps over the name and the tab; strtol skips the padding and stops before the unit.
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
  return -1;
}

void BM_PeakMemory(benchmark::State& state) {
  const std::string& path = list_path(static_cast<int>(state.range(0)));
  OpenList open_list;
  QuietStdout quiet;
  // Taken before the loop, so the ratio refers to the list as it was before the save rewrites it.
  double file_bytes = static_cast<double>(std::filesystem::file_size(path));
  double peak = 0;
  for (auto _ : state) {
    // Gives free heap pages back to the system first. Pages left from earlier benchmarks would
    // count in the starting size, and the load could reuse them without raising the peak.
    malloc_trim(0);
    // Resets the peak resident size to the present one.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = status_kb("VmRSS:");
    if (!load_file_list_path(open_list.list, path, batch).reported(batch))
      state.SkipWithError("load failed");
    if (!save_file_list_path(open_list, path).reported(batch)) state.SkipWithError("save failed");
    // The sort lies inside the measured span, so its working memory counts in the peak as well.
    sort_entries(open_list.list, SortOrder::ascending_date);
    open_list.list.clear();
    // VmHWM is a high-water mark, so clearing the list first doesn't lower it. With 20,000 kB
    // before and a mark of 50,000 kB, the peak is 30,000 * 1024 = 30,720,000 bytes.
    peak = static_cast<double>(status_kb("VmHWM:") - before) * 1024.0;
  }
  state.counters["file_MB"] = file_bytes / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file_byte"] = peak / file_bytes;
}

// Arg is the number of entries, read back as state.range(0); the first benchmark to ask for a size
// generates its list.
BENCHMARK(BM_PlainIO)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainIONoSync)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortName)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAscending)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDescending)->Arg(1000)->Arg(13100)->Arg(100000)->Unit(benchmark::kMillisecond);
// Fixed at one iteration: peak is overwritten in each pass, so a longer run would report just its
// last one.
BENCHMARK(BM_PeakMemory)
    ->Arg(1000)
    ->Arg(13100)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koram
