// Reading a 100,000-line file list in DOS text mode.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/replace.h"
#include "platform/files/text_reader.h"
#include "tests/support/temp_dir.h"

namespace {

// Times reading a generated file list line by line through TextReader. The list is written once
// into a scratch directory; each pass then opens it afresh and reads to its end, so opening and
// closing count in the time.
class BigList {
 public:
  BigList() : path_(dir_ / "KOFILES.BBS") {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
      text += "FILE" + std::to_string(i) + ".ZIP    123,456  01-02-93  A file of the area\r\n";
      // Entries 0, 3, 6 and so on to 99,999 get a second line, so the file has 100,000 + 33,334 =
      // 133,334 lines.
      if (i % 3 == 0) text += "                                 | a continuation line\r\n";
    }
    int err = 0;
    if (!koram::replace_file(path_, text, err)) std::abort();
  }
  const std::string& path() const { return path_; }

 private:
  // Must stay ahead of path_, whose initializer uses it.
  koram::test_support::TempDir dir_{"koram-bench"};
  std::string path_;
};

void BM_TextReaderLoad(benchmark::State& state) {
  static BigList list;
  for (auto _ : state) {
    koram::DosFile f;
    if (!f.open(list.path(), koram::Access::read, koram::Share::deny_write)) std::abort();
    koram::TextReader reader(f);
    std::string line;
    long lines = 0;
    while (reader.gets(line, 4096)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_TextReaderLoad)->Unit(benchmark::kMillisecond);

}  // namespace
