// Writes a web page of the lists for callers from made-up areas, for the
// page's tests and for timing it in a browser:
//
//   make_web_sample <dir> [<entries>] [<url prefix>]
//
// Area 1, "Samples", holds a few fixed entries the tests look for (among
// them descriptions with markup, box and block characters, several lines, an
// OFFLINE entry and one without a date); the given number of further entries
// (default 0) are spread over areas 2 to 21, entry i described as "Program i,
// version ..." so that a search for "program i," finds entry i alone. The
// same arguments give the same bytes, but for the time of making.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/export_model.h"
#include "export/web_page.h"

namespace {

using koram::ExportArea;
using koram::ExportDate;
using koram::ExportEntry;

ExportEntry entry(std::string name, std::optional<std::uint64_t> size,
                  std::optional<ExportDate> date, std::vector<std::string> description) {
  ExportEntry e;
  e.name = std::move(name);
  e.size = size;
  e.offline = !size;
  e.date = date;
  e.description = std::move(description);
  e.exists = true;
  return e;
}

ExportArea samples() {
  ExportArea a;
  a.number = 1;
  a.description = "Samples";
  a.directory = "C:\\KO\\FILES\\SAMPLES\\";
  a.has_list = true;
  a.entries.push_back(entry("PKZ204G.EXE", 202574, ExportDate{1993, 2, 1},
                            {"PKZIP 2.04g, the archiver", "Second line of it"}));
  a.entries.push_back(
      entry("XSS.ZIP", 1234, ExportDate{1995, 6, 30},
            {"<script>document.title='owned'</script>", "</script><!-- <b>bold</b>"}));
  // Box and block characters as a FILE_ID.DIZ draws them (CP437).
  a.entries.push_back(entry("BOXES.ZIP", 4567, ExportDate{2001, 12, 24},
                            {"\xC9\xCD\xCD\xBB \xDB\xDB\xB2\xB1\xB0", "\xC8\xCD\xCD\xBC caf\x82"}));
  a.entries.push_back(
      entry("COMPR103.ZIP", std::nullopt, ExportDate{1992, 11, 25}, {"Offline compressor"}));
  a.entries.push_back(entry("NODATE.TXT", 5, std::nullopt, {"Zebra notes"}));
  a.entries.push_back(entry("A B&C.TXT", 99, ExportDate{2024, 1, 2}, {"A name to encode"}));
  a.files = a.entries.size();
  for (const ExportEntry& e : a.entries) a.bytes += e.size.value_or(0);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: make_web_sample <dir> [<entries>] [<url prefix>]\n");
    return 2;
  }
  const long entries = argc > 2 ? std::atol(argv[2]) : 0;
  const std::string prefix = argc > 3 ? argv[3] : "";
  auto writer = koram::make_web_page_writer(argv[1], prefix);
  koram::ExportHeader header;
  header.generated = "2026-01-01T12:00:00+00:00";
  header.bbs_directory = "C:\\KO\\";
  writer->begin(header);
  writer->area(samples());

  constexpr int AREAS = 20;
  unsigned long long seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  static const char* const WORDS[] = {"archiver", "game",   "utility", "editor",  "viewer",
                                      "door",     "driver", "font",    "picture", "demo"};
  for (int a = 0; a < AREAS; ++a) {
    ExportArea area;
    area.number = a + 2;
    area.description = "Area of " + std::string(WORDS[a % 10]) + "s " + std::to_string(a + 2);
    area.directory = "C:\\KO\\FILES\\A" + std::to_string(a + 2) + "\\";
    area.has_list = true;
    for (long i = a; i < entries; i += AREAS) {
      const unsigned r = next();
      char name[32];
      std::snprintf(name, sizeof name, "F%07ld.ZIP", i);
      std::vector<std::string> description{"Program " + std::to_string(i) + ", version " +
                                           std::to_string(r % 9) + "." + std::to_string(r % 7) +
                                           " " + WORDS[r % 10]};
      if (i % 3 == 0) description.push_back("with a second line of description text");
      if (i % 9 == 0) description.push_back("and a third line, as FILE_ID.DIZ often has");
      ExportDate date{1985 + static_cast<int>(r % 40), 1 + static_cast<int>(r / 40 % 12),
                      1 + static_cast<int>(r / 480 % 28)};
      area.entries.push_back(entry(name, 1000 + r % 5000000, date, std::move(description)));
      area.bytes += area.entries.back().size.value_or(0);
    }
    area.files = area.entries.size();
    writer->area(area);
  }
  const std::string problem = writer->finish();
  if (!problem.empty()) {
    std::fprintf(stderr, "make_web_sample: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
