// The unattended import of an area's new uploads, against the work it cannot
// avoid: reading each upload's FILE_ID.DIZ, and one header run over the list
// it leaves behind (a load, a pass over every entry and a save, as the import
// has).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "describe/description_text.h"
#include "frame/batch.h"
#include "frame/workspace.h"
#include "tests/support/quiet_stdout.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_archive.h"

namespace {

koram::BatchReporter batch;

using koram::test_support::QuietStdout;
using koram::test_support::TempDir;

const std::string kDiz =
    "Upload Util 1.0 - does the one thing it\r\n"
    "was written for and nothing else, in\r\n"
    "40K of memory. Needs DOS 3.3 or later.\r\n"
    "Shareware, register for $15.\r\n";

// An area of one directory (a host path) holding n new ZIP uploads, each with
// a FILE_ID.DIZ and a program, and a list file with a header line only.
class Uploads {
 public:
  explicit Uploads(int n) {
    koram::default_configuration(koram::config);
    std::string err;
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "UPL%05d.ZIP", i);
      names_.push_back(name);
      if (!koram::demo::write_zip(dir_ / name,
                                  {{"FILE_ID.DIZ", kDiz}, {"UPLOAD.EXE", std::string(20000, 'x')}},
                                  0, err))
        std::abort();
    }
    restore_list(kEmptyList);
    const std::string path = dir_.path() + "/";
    const std::string list_file = path + "KOFILES.BBS";
    const koram::area_entry area{"Uploads", path, list_file, koram::AREA_NORMAL};
    work.areas = koram::AreaTable(std::span(&area, 1));
  }
  void restore_list(const std::string& bytes) const { dir_.write("KOFILES.BBS", bytes); }
  std::string list() const { return dir_.read("KOFILES.BBS"); }
  std::string path(const std::string& name) const { return dir_ / name; }
  const std::vector<std::string>& names() const { return names_; }

  static inline const std::string kEmptyList = "Bench uploads\r\n\x1A";
  koram::Workspace work;

 private:
  TempDir dir_{"koram-bench"};
  std::vector<std::string> names_;
};

void BM_ImportUploads(benchmark::State& state) {
  Uploads up(static_cast<int>(state.range(0)));
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    up.restore_list(Uploads::kEmptyList);
    state.ResumeTiming();
    koram::run_on_area(up.work, koram::RUN_IMPORT, 0, batch, "");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportUploads)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReadUploadDescriptions(benchmark::State& state) {
  Uploads up(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const std::string& name : up.names()) {
      std::string column = name;
      column.resize(12, ' ');
      if (auto got = koram::extract_description(up.path(name), column, 99)) lines += got->size();
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadUploadDescriptions)->Arg(2000)->Unit(benchmark::kMillisecond);

// The header run over the list the import made.
void BM_HeaderAfterImport(benchmark::State& state) {
  Uploads up(static_cast<int>(state.range(0)));
  QuietStdout quiet;
  koram::run_on_area(up.work, koram::RUN_IMPORT, 0, batch, "");
  const std::string imported = up.list();
  for (auto _ : state) {
    state.PauseTiming();
    up.restore_list(imported);
    state.ResumeTiming();
    koram::run_on_area(up.work, koram::RUN_HEADER, 0, batch, "");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeaderAfterImport)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
