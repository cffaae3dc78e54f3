// Writes a BBS of many areas whose directories hold real files, and their
// lists, for timing the runs that read every file of every area (the content
// index, the duplicates, the check):
//
//   make_bigtree <files> <areas> <dir>
//
// <dir>/c is drive C: (C:\KO\ holds KONODE.DAT, KOFAREA.DAT and FA1.TXT) and
// <dir>/work holds KORAM.DAT; run the program there with KORAM_DRIVES=C=<dir>/c.
// Area n keeps its files in C:\KO\FILES\Ann\ and lists them in KOFILES.BBS
// there; area 1 has a second directory C:\KO\FILES\A01X\ named in FA1.TXT that
// holds a tenth of its files; the last area (of two or more) is a CD-ROM area
// in C:\CDROM\ whose list is C:\KO\CDLISTS\KOFILES.<n>. The files are of
// 100 to 6,000 bytes of pseudo-random content (the same on every run), dated
// as listed. Besides:
//   - every 20th file of an area after the first is a copy, under a name of
//     its own, of a file of the area before (content duplicates);
//   - every 500th file is a hard link to a file of the area before (one file,
//     not a duplicate);
//   - every area holds a README.TXT of its own content (one name, different
//     content);
//   - every 50th file is left out of its list, and every list names one file
//     (MISSING.ZIP) that is not on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "file_list/list_text.h"

namespace {

namespace fs = std::filesystem;

bool write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The content of the file with the given seed.
std::string content(std::uint64_t seed) {
  const std::size_t size = 100 + mix(seed) % 5901;
  std::string out(size, '\0');
  std::uint64_t s = seed;
  for (std::size_t i = 0; i < size; i += 8) {
    s = mix(s);
    for (std::size_t b = 0; b < 8 && i + b < size; ++b)
      out[i + b] = static_cast<char>(s >> (8 * b));
  }
  return out;
}

std::tm date_of(std::uint64_t seed) {
  const std::uint64_t r = mix(seed ^ 0x5555);
  std::tm t{};
  t.tm_year = 95 + static_cast<int>(r % 30);
  t.tm_mon = static_cast<int>(r / 30 % 12);
  t.tm_mday = 1 + static_cast<int>(r / 360 % 28);
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return t;
}

void set_time(const fs::path& path, std::tm t) {
  const std::time_t when = std::mktime(&t);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct Placed {
  std::string name;
  fs::path path;
  std::uint64_t seed;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_bigtree <files> <areas> <dir>\n");
    return 2;
  }
  const long files = std::atol(argv[1]);
  const int area_count = std::atoi(argv[2]);
  if (files < 1 || area_count < 1 || area_count > 99 || files / area_count >= 9999) {
    std::fprintf(stderr, "make_bigtree: 1 to 99 areas of fewer than 9,999 files each\n");
    return 2;
  }
  const fs::path dir = argv[3];
  const fs::path c = dir / "c";
  const fs::path ko = c / "KO";
  const fs::path work = dir / "work";
  std::error_code ec;
  fs::create_directories(ko / "CDLISTS", ec);
  fs::create_directories(work, ec);
  if (ec) {
    std::fprintf(stderr, "make_bigtree: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  const bool has_cdrom = area_count >= 2;
  std::string kofarea;
  std::vector<std::vector<Placed>> placed(static_cast<std::size_t>(area_count));
  long made = 0;
  for (int a = 1; a <= area_count; ++a) {
    const bool cdrom = has_cdrom && a == area_count;
    char folder[16];
    std::snprintf(folder, sizeof folder, "A%02d", a);
    const std::string dos_dir =
        cdrom ? std::string("C:\\CDROM\\") : std::string("C:\\KO\\FILES\\") + folder + "\\";
    const fs::path host_dir = cdrom ? c / "CDROM" : ko / "FILES" / folder;
    const fs::path extra_dir = ko / "FILES" / (std::string(folder) + "X");
    fs::create_directories(host_dir, ec);
    if (a == 1) fs::create_directories(extra_dir, ec);
    koram::area_record_values area;
    area.description = std::string("Area ") + std::to_string(a) + (cdrom ? " (CD-ROM)" : "");
    area.download_path = dos_dir;
    area.upload_path = dos_dir;
    area.cdrom = cdrom ? 1 : 0;
    const auto record = koram::encode_area_record(area);
    kofarea.append(record.begin(), record.end());

    std::string list = area.description + "\r\n\r\n";
    const long here = files / area_count + (a <= files % area_count ? 1 : 0);
    std::vector<Placed>& mine = placed[static_cast<std::size_t>(a - 1)];
    const std::vector<Placed>* before = a > 1 ? &placed[static_cast<std::size_t>(a - 2)] : nullptr;
    for (long i = 0; i < here; ++i, ++made) {
      char name[48];
      if (i == 0)
        std::snprintf(name, sizeof name, "README.TXT");
      else
        std::snprintf(name, sizeof name, "A%02dF%04ld.ZIP", a, i);
      const fs::path path = (a == 1 && i % 10 == 5 ? extra_dir : host_dir) / name;
      std::uint64_t seed =
          static_cast<std::uint64_t>(a) * 1000003ULL + static_cast<std::uint64_t>(i);
      bool linked = false;
      if (before && !before->empty() && i > 0) {
        const Placed& other = (*before)[static_cast<std::size_t>(i) % before->size()];
        if (i % 500 == 0) {
          fs::create_hard_link(other.path, path, ec);
          linked = !ec;
          if (linked) seed = other.seed;
        } else if (i % 20 == 0) {
          seed = other.seed;
        }
      }
      const std::tm date = date_of(seed);
      if (!linked) {
        const std::string bytes = content(seed);
        if (!write_file(path, bytes)) {
          std::fprintf(stderr, "make_bigtree: cannot write %s\n", path.c_str());
          return 1;
        }
        set_time(path, date);
      }
      mine.push_back(Placed{name, path, seed});
      if (i % 50 == 49) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%-12s%s  %s  File %ld of area %d\r\n", name,
                    koram::format_size_text(fs::file_size(path, ec)).c_str(),
                    koram::date_text(date).c_str(), i, a);
      list += line;
    }
    list += "MISSING.ZIP     1,000  01-01-00  Listed, not on disk\r\n";
    list += '\x1a';
    const fs::path list_path =
        cdrom ? ko / "CDLISTS" / ("KOFILES." + std::to_string(a)) : host_dir / "KOFILES.BBS";
    if (!write_file(list_path, list)) {
      std::fprintf(stderr, "make_bigtree: cannot write %s\n", list_path.c_str());
      return 1;
    }
  }
  std::vector<std::uint8_t> konode(256, 0);
  koram::encode_node_cdrom_dir(konode, "C:\\KO\\CDLISTS\\");
  koram::Configuration config;
  koram::default_configuration(config);
  const auto settings = koram::encode_configuration(config);
  if (!write_file(ko / "KONODE.DAT", std::string(konode.begin(), konode.end())) ||
      !write_file(ko / "KOFAREA.DAT", kofarea) ||
      !write_file(ko / "FA1.TXT", "C:\\KO\\FILES\\A01X\r\n") ||
      !write_file(work / "KORAM.DAT", std::string(settings.begin(), settings.end()))) {
    std::fprintf(stderr, "make_bigtree: cannot write under %s\n", dir.c_str());
    return 1;
  }
  std::printf("%ld files in %d areas under %s; run in %s with KORAM_DRIVES=C=%s\n", made,
              area_count, c.c_str(), work.c_str(), c.c_str());
  return 0;
}
