// An upload that packs 2 GB of zeros into one solid 7Z block ahead of its
// FILE_ID.DIZ (about 300 KB on disk): what looking for its description
// costs, read in the program (named .7Z) and through 7-Zip (the same bytes
// named .ARJ). The archive is made by 7zz, which takes most of a minute.
//
// Besides the time, each case reports the largest resident memory of this
// process and of the 7zz children so far (peak_rss_mb, child_peak_rss_mb).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "describe/description_text.h"
#include "platform/programs/spawn.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kZeros = std::uintmax_t{2} << 30;

// The archive, under the name given (a hard link to the one made). It is
// kept in the temporary directory as koram-bench-solid.7z for the next run,
// whose 7zz children are then only the ones measured.
std::string solid_archive(const std::string& name) {
  static koram::test_support::TempDir dir("koram-bench-solid");
  static const std::string made = [] {
    const std::string kept = (fs::temp_directory_path() / "koram-bench-solid.7z").string();
    if (fs::exists(kept)) return kept;
    // 7-Zip orders a solid block by name: the zeros come first.
    const std::string zeros = dir / "AAAA.BIN";
    const std::string diz = dir / "FILE_ID.DIZ";
    // A hole reads as zeros: no 2 GB are written to the disk.
    std::ofstream(zeros, std::ios::binary).close();
    fs::resize_file(zeros, kZeros);
    std::ofstream(diz, std::ios::binary) << "Zeros 1.0\r\nTwo gigabytes of nothing\r\n";
    const std::string out = dir / "MADE.7Z";
    // One solid block, so the description can be reached only through the
    // zeros.
    if (koram::run_program({"7zz", "a", "-t7z", "-ms=10f16g", out, zeros, diz}, true) != 0)
      throw std::runtime_error("7zz could not make the archive");
    fs::remove(zeros);
    fs::copy_file(out, kept);
    return kept;
  }();
  const std::string path = dir / name;
  if (!fs::exists(path)) fs::copy_file(made, path);
  return path;
}

double peak_mb(int who) {
  struct rusage u {};
  getrusage(who, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KB
}

void run(benchmark::State& state, const std::string& name) {
  const std::string path = solid_archive(name);
  std::string column = name;
  column.resize(12, ' ');
  bool found = false;
  for (auto _ : state) {
    auto lines = koram::extract_description(path, column, 99);
    found = lines.has_value();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["description_found"] = found ? 1 : 0;
  state.counters["peak_rss_mb"] = peak_mb(RUSAGE_SELF);
  state.counters["child_peak_rss_mb"] = peak_mb(RUSAGE_CHILDREN);
}

void BM_SolidArchiveInTheProgram(benchmark::State& state) { run(state, "ZEROS.7Z"); }
BENCHMARK(BM_SolidArchiveInTheProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SolidArchiveThroughSevenZip(benchmark::State& state) { run(state, "ZEROS.ARJ"); }
BENCHMARK(BM_SolidArchiveThroughSevenZip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
