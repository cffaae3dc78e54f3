// Size verification of a whole area: every entry looked up in a directory of
// as many files, the way the silent pass does it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/locator.h"
#include "file_list/verify.h"
#include "tests/support/temp_dir.h"

namespace {

// Times checking list entries against real files in a scratch directory. The constructor writes
// the files and builds one entry for each in memory; every pass then puts a new copy of those
// entries through verify_entry with a new locator.
class AreaOnDisk {
 public:
  explicit AreaOnDisk(int files) {
    for (int i = 0; i < files; ++i) {
      const std::string name = "FILE" + std::to_string(i) + ".ZIP";
      // Sizes run from 0 to 3,999 and start over, while each entry says 1,000: of 5,000 files only
      // number 1000 has the size listed.
      std::ofstream(dir_ / name) << std::string(static_cast<std::size_t>(i % 4000), 'x');
      std::string line = name;
      // FILE0.ZIP gains three spaces and FILE4999.ZIP fits exactly; a five-digit number would lose
      // its last letter.
      line.resize(12, ' ');
      entries_.emplace_back(line + "    1,000  01-02-93  A file of the area\n");
    }
    const std::string path = dir_.path() + "/";
    const std::string list_file = path + "kofiles.bbs";
    const koram::area_entry area{"Bench", path, list_file, koram::AREA_NORMAL};
    areas_ = koram::AreaTable(std::span(&area, 1));
  }
  std::vector<koram::file_entry> entries() const { return entries_; }
  const koram::AreaTable& areas() const { return areas_; }

 private:
  koram::test_support::TempDir dir_{"koram-bench"};
  std::vector<koram::file_entry> entries_;
  koram::AreaTable areas_;
};

void BM_VerifyArea(benchmark::State& state) {
  AreaOnDisk area(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Copied untimed, since verify_entry gets a reference it can write through.
    std::vector<koram::file_entry> entries = area.entries();
    state.ResumeTiming();
    koram::FileLocator locator(area.areas(), 0);
    int changed = 0;
    for (koram::file_entry& e : entries) changed += koram::verify_entry(e, locator) ? 1 : 0;
    benchmark::DoNotOptimize(changed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyArea)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
