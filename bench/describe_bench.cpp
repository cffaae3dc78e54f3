// An upload's FILE_ID.DIZ read into edit lines by the program, beside 7-Zip
// writing the same member of the same ZIP to its standard output (what an
// outside archiver costs at the least: a process started for every archive).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "describe/description_text.h"
#include "platform/programs/spawn.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_archive.h"

namespace {

// A ZIP as uploads come: a FILE_ID.DIZ of eight lines beside a program of
// 200 KB and a manual.
const std::string& upload_zip() {
  static koram::test_support::TempDir dir("koram-bench-describe");
  static const std::string path = [] {
    std::string diz;
    for (int i = 0; i < 8; ++i) diz += "Line " + std::to_string(i) + " of the description\r\n";
    std::string program(200 * 1024, '\0');
    for (std::size_t i = 0; i < program.size(); ++i)
      program[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string p = dir / "UPLOAD.ZIP";
    std::string err;
    if (!koram::demo::write_zip(p,
                                {{"PROGRAM.EXE", program},
                                 {"MANUAL.TXT", std::string(30000, 'm')},
                                 {"FILE_ID.DIZ", diz}},
                                0, err))
      throw std::runtime_error(err);
    return p;
  }();
  return path;
}

void BM_DescriptionInTheProgram(benchmark::State& state) {
  const std::string& zip = upload_zip();
  for (auto _ : state) {
    auto lines = koram::extract_description(zip, "UPLOAD.ZIP", 99);
    if (!lines || lines->size() != 8) state.SkipWithError("no description read");
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_DescriptionInTheProgram)->Unit(benchmark::kMicrosecond);

void BM_DescriptionThroughSevenZip(benchmark::State& state) {
  const std::string& zip = upload_zip();
  for (auto _ : state) {
    const int status = koram::run_program({"7zz", "e", "-so", "-ssc-", zip, "file_id.diz"}, true);
    if (status != 0) state.SkipWithError("7zz failed or is missing");
  }
}
BENCHMARK(BM_DescriptionThroughSevenZip)->Unit(benchmark::kMicrosecond);

}  // namespace
