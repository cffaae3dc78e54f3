// Copying a big file with the percentage window, beside cp copying the same
// file on the same disk in the same run: to a new target, and over an
// existing one (which is flushed to the disk before it takes the name).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "dialog/copy.h"
#include "platform/terminal/keys.h"
#include "platform/testing/headless.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

// One source file of the given size, kept for all the runs of that size.
const std::string& source_of(std::int64_t bytes) {
  static koram::test_support::TempDir dir("koram-bench-copy");
  static std::int64_t made = -1;
  static const std::string path = dir / "SOURCE.BIN";
  if (made != bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (std::int64_t left = bytes; left > 0; left -= static_cast<std::int64_t>(block.size())) {
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(
                                  left, static_cast<std::int64_t>(block.size()))));
    }
    made = bytes;
  }
  return path;
}

std::string target_beside(const std::string& source) {
  return std::filesystem::path(source).parent_path() / "TARGET.BIN";
}

void BM_CopyFileWithProgress(benchmark::State& state) {
  const std::string& source = source_of(state.range(0));
  const std::string target = target_beside(source);
  koram::default_configuration(koram::config);
  koram::HeadlessConsole console;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    if (koram::copy_file_with_progress(source, target) != koram::CopyResult::copied)
      state.SkipWithError("copy failed");
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CopyFileOverExisting(benchmark::State& state) {
  const std::string& source = source_of(state.range(0));
  const std::string target = target_beside(source);
  koram::default_configuration(koram::config);
  koram::HeadlessConsole console;
  std::ofstream(target) << "old";
  for (auto _ : state) {
    console->push_keys({koram::Key{0x1579}});  // y
    if (koram::copy_file_with_progress(source, target) != koram::CopyResult::copied)
      state.SkipWithError("copy failed");
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// cp run as a program, as the sysop would run it.
void BM_CpCommand(benchmark::State& state) {
  const std::string& source = source_of(state.range(0));
  const std::string target = target_beside(source);
  std::vector<std::string> args = {"cp", source, target};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("cp failed");
    }
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t GB = std::int64_t{1} << 30;
BENCHMARK(BM_CopyFileWithProgress)
    ->Arg(GB)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpCommand)->Arg(GB)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFileOverExisting)
    ->Arg(GB)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
