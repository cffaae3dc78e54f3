// Writes a one-area BBS whose file list holds a given number of entries, for
// timing the program's batch runs on big lists:
//
//   make_biglist <entries> <dir>
//
// <dir>/c is drive C: (C:\KO\ holds KONODE.DAT and KOFAREA.DAT, the list is
// C:\KO\BIG\KOFILES.BBS) and <dir>/work holds KORAM.DAT. Every third entry
// has continuation lines. The files themselves are not written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "filelist/filelist.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string list_text(long entries) {
  std::string out = "Big area for timing batch runs\r\n\r\n";
  unsigned long long seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  char line[160];
  for (long i = 0; i < entries; ++i) {
    unsigned r = next();
    char name[16];
    std::snprintf(name, sizeof name, "F%07ld.ZIP", (static_cast<long>(r) % 9000000) + i % 7);
    std::tm t{};
    t.tm_year = 80 + static_cast<int>(r % 45);
    t.tm_mon = static_cast<int>(r / 45 % 12);
    t.tm_mday = 1 + static_cast<int>(r / 540 % 28);
    std::snprintf(line, sizeof line, "%-12s%s  %s  Program %ld, version %u.%u of the series\r\n",
                  name, koram::format_size_text(1000 + r % 5000000).c_str(),
                  koram::date_text(t).c_str(), i, r % 9, r % 7);
    out += line;
    if (i % 3 == 0) {
      out += "\x02with a second line of description text\r\n";
      out += "\x02" "and a third one\x02" "that ends the entry\r\n";
    }
  }
  out += '\x1a';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_biglist <entries> <dir>\n");
    return 2;
  }
  long entries = std::atol(argv[1]);
  std::filesystem::path dir = argv[2];
  std::filesystem::path ko = dir / "c" / "KO";
  std::filesystem::path work = dir / "work";
  std::error_code ec;
  std::filesystem::create_directories(ko / "BIG", ec);
  std::filesystem::create_directories(work, ec);
  if (ec) {
    std::fprintf(stderr, "make_biglist: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }

  std::vector<std::uint8_t> konode(256, 0);
  koram::encode_node_cdrom_dir(konode, "C:\\KO\\CDLISTS\\");
  koram::area_record_values area;
  area.description = "Big area";
  area.download_path = "C:\\KO\\BIG\\";
  area.upload_path = "C:\\KO\\BIG\\";
  auto record = koram::encode_area_record(area);
  koram::Configuration config;
  koram::default_configuration(config);

  bool ok = write_file(ko / "KONODE.DAT", as_text(konode)) &&
            write_file(ko / "KOFAREA.DAT", std::string(record.begin(), record.end())) &&
            write_file(ko / "BIG" / "KOFILES.BBS", list_text(entries)) &&
            write_file(work / "KORAM.DAT", as_text(koram::encode_configuration(config)));
  if (!ok) {
    std::fprintf(stderr, "make_biglist: cannot write under %s\n", dir.c_str());
    return 1;
  }
  std::printf("%ld entries in %s\n", entries, (ko / "BIG" / "KOFILES.BBS").c_str());
  return 0;
}
