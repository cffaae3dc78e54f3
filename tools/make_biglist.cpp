// Writes a one-area BBS whose file list holds a given number of entries, for
// timing the program's batch runs on big lists:
//
//   make_biglist <entries> <dir>
//
// <dir>/c is drive C: (C:\KO\ holds KONODE.DAT and KOFAREA.DAT, the list is
// C:\KO\BIG\KOFILES.BBS) and <dir>/work holds KORAM.DAT. The list is the one
// of tools/big_list.h. The files themselves are not written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "tools/big_list.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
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
            write_file(ko / "BIG" / "KOFILES.BBS", koram::big_list_text(entries)) &&
            write_file(work / "KORAM.DAT", as_text(koram::encode_configuration(config)));
  if (!ok) {
    std::fprintf(stderr, "make_biglist: cannot write under %s\n", dir.c_str());
    return 1;
  }
  std::printf("%ld entries in %s\n", entries, (ko / "BIG" / "KOFILES.BBS").c_str());
  return 0;
}
