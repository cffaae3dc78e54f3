// make_demo: writes a small Kornath BBS to try KORAM on.
//
//   make_demo [--force] <dir> [<work dir>]
//
// <dir>/c is drive C and <dir>/cdrom drive D (KORAM_DRIVES='C=<dir>/c;D=<dir>/cdrom').
// The BBS directory C:\KO\ holds KONODE.DAT, KOFAREA.DAT, FA<n>.TXT and, in
// C:\KO\CDLISTS\, the list of the CD-ROM area; each area's files and
// KOFILES.BBS lie under C:\KO\FILES\. The work dir (default <dir>/work) gets
// KORAM.DAT and the external-area file koram.bbs; KORAM is started there.
//
// The lists are what a few years of a real board leave behind: header blocks
// in some areas, descriptions over several lines, entries whose file has
// gone, files nobody listed, sizes that no longer match, OFFLINE entries, real
// ZIP, LZH, ARJ and SDN archives carrying FILE_ID.DIZ or DESC.SDI, one area of
// 5,000 entries and a CD-ROM area spread over three directories. Everything
// comes from a fixed seed, so two runs write the same bytes (file dates are
// local times). Files other than archives are sparse: they have their listed
// size but take no room.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"
#include "tools/demo_archive.h"
#include "tools/make_demo/archive_plans.h"
#include "tools/make_demo/catalogue.h"
#include "tools/make_demo/demo_model.h"
#include "tools/make_demo/writer.h"

namespace koram::demo {
namespace {

constexpr std::uint64_t SEED = 0x4B4F52414D1994ULL;
constexpr int BIG_AREA_ENTRIES = 5000;
constexpr int CDROM_ENTRIES = 150;

// --------------------------------------------------------------- the BBS

area_record_values record(std::string description, std::string path, std::int16_t security) {
  area_record_values r;
  r.security = security;
  r.description = std::move(description);
  r.download_path = std::move(path);
  r.upload_path = "C:\\KO\\FILES\\NEWUP\\";
  return r;
}

std::vector<std::string> banner(std::string_view title) {
  const std::string rule = "        " + std::string(60, '-');
  return {rule,
          "        " + std::string((60 - title.size()) / 2, ' ') + std::string(title),
          rule,
          "   All files are checked for viruses before they are posted here.",
          "   Please report broken archives to the sysop.",
          ""};
}

struct Demo {
  std::vector<Area> areas;
  std::vector<ExternalArea> externals;
  std::string cdrom_list_dir = "C:\\KO\\CDLISTS\\";
};

// Adds an area whose list is the usual KOFILES.BBS in its download directory.
void add_area(std::vector<Area>& areas, Area a) {
  a.list_file = a.record.download_path + "KOFILES.BBS";
  areas.push_back(std::move(a));
}

// The areas of the BBS's own kinds of files, one after another.
void plan_themed_areas(Random& r, std::vector<Area>& areas, std::string& err) {
  const auto add = [&](Area a) { add_area(areas, std::move(a)); };
  add(catalogued(r, record("General Utilities", "C:\\KO\\FILES\\UTILS\\", 5), Header::standard,
                 UTILS, 1992, 1999, 8000, 600000, true, err));

  Area games = catalogued(r, record("Games & Entertainment", "C:\\KO\\FILES\\GAMES\\", 5),
                          Header::banner, GAMES, 1991, 1998, 40000, 2500000, false, err);
  games.banner = banner("GAMES & ENTERTAINMENT");
  // The games area ran out of room on its drive: the newer half lives in an
  // overflow directory named in FA2.TXT.
  games.further_dirs = {"C:\\KO\\FILES\\GAMES2"};
  for (std::size_t i = 0; i < games.entries.size(); ++i) {
    if (i % 2 == 1) games.entries[i].dir = "C:\\KO\\FILES\\GAMES2\\";
  }
  add(std::move(games));

  Area graphics = catalogued(r, record("Graphics & Image Viewers", "C:\\KO\\FILES\\GRAPHICS\\", 5),
                             Header::none, GRAPHICS, 1993, 2000, 20000, 900000, true, err);
  graphics.record.preview = 1;
  add(std::move(graphics));

  Area doors = catalogued(r, record("BBS Doors & Door Games", "C:\\KO\\FILES\\DOORS\\", 20),
                          Header::standard, DOORS, 1993, 2001, 30000, 700000, false, err);
  doors.record.privileged = {100, 255, 0, 0, 0};
  add(std::move(doors));

  add(catalogued(r, record("Programming & Source Code", "C:\\KO\\FILES\\PROG\\", 10), Header::none,
                 PROG, 1992, 2003, 10000, 1800000, true, err));

  Area text = catalogued(r, record("Text Files & E-Zines", "C:\\KO\\FILES\\TEXT\\", 5),
                         Header::banner, TEXT, 1990, 1998, 3000, 250000, true, err);
  text.banner = banner("TEXT FILES, E-ZINES AND ANSI ART");
  text.record.free = 1;
  // One description typed in by hand on one long line, as older lists hold.
  for (Entry& e : text.entries) {
    if (e.name == "ASTRONMY.TXT") e.layout = Layout::unmarked_long;
  }
  add(std::move(text));

  add(catalogued(r, record("Music, MODs & Sound", "C:\\KO\\FILES\\MUSIC\\", 5), Header::standard,
                 MUSIC, 1994, 2000, 50000, 3000000, true, err));
  add(catalogued(r, record("Windows Programs", "C:\\KO\\FILES\\WINDOWS\\", 5), Header::none,
                 WINDOWS, 1994, 2002, 60000, 4000000, false, err));
  add(catalogued(r, record("OS/2 Programs", "C:\\KO\\FILES\\OS2\\", 5), Header::standard, OS2, 1995,
                 2001, 40000, 2000000, true, err));
  Area amiga = catalogued(r, record("Amiga Corner", "C:\\KO\\FILES\\AMIGA\\", 5), Header::banner,
                          AMIGA, 1991, 1996, 20000, 880000, true, err);
  amiga.banner = banner("AMIGA CORNER");
  add(std::move(amiga));
}

// The big area: every file the board ever carried.
Area big_area(Random& r) {
  Area big;
  big.record = record("Shareware Library (all years)", "C:\\KO\\FILES\\LIBRARY\\", 10);
  big.header = Header::standard;
  std::set<std::string> names;
  big.entries =
      generated(r, BIG_AREA_ENTRIES, 1990, 2004, {big.record.download_path}, 2, 1, 3, names);
  for (int i = 0; i < 20; ++i) {
    Loose f;
    std::vector<Entry> one =
        generated(r, 1, 2003, 2004, {big.record.download_path}, 0, 0, 0, names);
    f.name = one[0].name;
    f.dir = big.record.download_path;
    f.size = one[0].size;
    f.date = one[0].date;
    big.loose.push_back(std::move(f));
  }
  return big;
}

// The CD-ROM: its list lives in the CD-ROM list directory, its files in
// three directories of drive D (the area's own and the two of FA<n>.TXT).
Area cdrom_area(Random& r, const Demo& demo, std::size_t number) {
  Area cd;
  cd.record = record("CD-ROM: Shareware Disc Vol. 7", "D:\\DOS\\", 5);
  cd.record.cdrom = 1;
  cd.header = Header::standard;
  cd.further_dirs = {"D:\\GAMES\\", "D:\\WINDOWS"};
  std::set<std::string> names;
  cd.entries = generated(r, CDROM_ENTRIES, 1993, 1996,
                         {"D:\\DOS\\", "D:\\GAMES\\", "D:\\WINDOWS\\"}, 2, 1, 0, names);
  cd.list_file = demo.cdrom_list_dir + "KOFILES." + std::to_string(number);
  return cd;
}

// An area the sysop retired: its directory is still there, its list is not.
Area retired_area(Random& r) {
  Area old;
  old.record = record("Old Nodelists (retired)", "C:\\KO\\FILES\\NODELIST\\", 100);
  old.record.searchable = 0;
  old.has_list = false;
  for (const char* name : {"NODELIST.A96", "NODELIST.Z97", "NODEDIFF.A97"}) {
    Loose f;
    f.name = name;
    f.dir = old.record.download_path;
    f.size = r.size(40000, 400000);
    f.date = random_day(r, 1996, 1997);
    old.loose.push_back(std::move(f));
  }
  return old;
}

// The external areas of koram.bbs: kept by the sysop, not by the BBS.
void plan_external_areas(Random& r, Demo& demo, std::string& err) {
  ExternalArea stash;
  stash.description_line = "Sysop's Private Stash (not on the BBS)   ";
  stash.dir_line = "C:\\SYSOP\\STASH";
  stash.list_line = "C:\\SYSOP\\STASH\\FILES.BBS";
  stash.area = catalogued(r, record("", "C:\\SYSOP\\STASH\\", 0), Header::none, STASH, 2002, 2004,
                          2000, 900000, true, err);
  stash.area.list_file = stash.list_line;
  demo.externals.push_back(std::move(stash));

  ExternalArea fido;
  fido.description_line = "FidoNet TIC Inbound - file echoes before they are hatched";
  fido.dir_line = "c:\\fido\\inbound\\";
  fido.list_line = "c:\\fido\\inbound\\files.bbs";
  fido.area = catalogued(r, record("", "C:\\FIDO\\INBOUND\\", 0), Header::banner, FIDO, 2004, 2004,
                         3000, 300000, true, err);
  fido.area.banner = {"Files received from the file echoes, waiting for the sysop.", ""};
  fido.area.list_file = "C:\\FIDO\\INBOUND\\FILES.BBS";
  demo.externals.push_back(std::move(fido));
}

bool plan(Demo& demo, std::string& err) {
  Random r(SEED);
  std::vector<Area>& areas = demo.areas;
  plan_themed_areas(r, areas, err);
  add_area(areas, big_area(r));
  Area newup = catalogued(r, record("New Uploads", "C:\\KO\\FILES\\NEWUP\\", 5), Header::none,
                          NEWUP, 2003, 2004, 5000, 400000, true, err);
  newup.loose.clear();
  if (!new_upload_archives(r, newup.record.download_path, newup.loose, err)) return false;
  add_area(areas, std::move(newup));

  areas.push_back(cdrom_area(r, demo, areas.size() + 1));
  add_area(areas, retired_area(r));
  plan_external_areas(r, demo, err);
  return err.empty();
}

bool write_demo(const Demo& demo, Disk& disk, const fs::path& work, std::string& err) {
  const std::string bbs = "C:\\KO\\";
  if (!disk.directory(bbs, err) || !disk.directory(demo.cdrom_list_dir, err) ||
      !disk.directory("C:\\TEMP\\", err)) {
    return false;
  }

  std::vector<std::uint8_t> konode(256, 0);
  encode_node_cdrom_dir(konode, demo.cdrom_list_dir);
  if (!disk.text(disk.host(bbs + "KONODE.DAT"),
                 std::string_view(reinterpret_cast<const char*>(konode.data()), konode.size()),
                 err)) {
    return false;
  }

  std::string kofarea;
  for (const Area& a : demo.areas) {
    const auto bytes = encode_area_record(a.record);
    kofarea.append(bytes.begin(), bytes.end());
  }
  if (!disk.text(disk.host(bbs + "KOFAREA.DAT"), kofarea, err)) return false;

  for (std::size_t i = 0; i < demo.areas.size(); ++i) {
    const Area& a = demo.areas[i];
    const int number = static_cast<int>(i) + 1;
    if (!write_area(disk, a, number, err)) return false;
    if (!a.further_dirs.empty()) {
      std::vector<std::string> lines;
      for (const std::string& d : a.further_dirs) lines.push_back(d + "\n");
      if (!disk.text(disk.host(bbs + "FA" + std::to_string(number) + ".TXT"),
                     dos_text(lines, false), err)) {
        return false;
      }
    }
  }

  std::vector<std::string> groups;
  for (std::size_t i = 0; i < demo.externals.size(); ++i) {
    const ExternalArea& x = demo.externals[i];
    if (!write_area(disk, x.area, static_cast<int>(demo.areas.size() + i) + 1, err)) return false;
    groups.push_back(x.description_line + "\n");
    groups.push_back(x.dir_line + "\n");
    groups.push_back(x.list_line + "\n");
  }

  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) {
    err = work.string() + ": " + ec.message();
    return false;
  }
  if (!disk.text(work / "koram.bbs", dos_text(groups, false), err)) return false;
  Configuration c;
  default_configuration(c);
  set_field_text(c.bbs_directory, bbs);
  set_field_text(c.temp_directory, "C:\\TEMP\\");
  const std::vector<std::uint8_t> cfg = encode_configuration(c);
  return disk.text(work / CONFIG_FILE_NAME,
                   std::string_view(reinterpret_cast<const char*>(cfg.data()), cfg.size()), err);
}

// --------------------------------------------------------------- reporting

std::uint64_t bytes_used(const fs::path& root) {
  std::uint64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    struct stat st {};
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      used += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
  }
  return used;
}

std::string grouped(std::uint64_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) {
    s.insert(static_cast<std::size_t>(i), ",");
  }
  return s;
}

void report(const Demo& demo, const Disk& disk, const fs::path& root, const fs::path& work) {
  const fs::path c = root / "c", d = root / "cdrom";
  std::printf("Demo BBS written to %s\n", root.c_str());
  std::printf("  export KORAM_DRIVES='C=%s;D=%s'\n", c.c_str(), d.c_str());
  std::printf("  C:\\KO\\KONODE.DAT   CD-ROM lists in %s\n", demo.cdrom_list_dir.c_str());
  std::printf("  C:\\KO\\KOFAREA.DAT  %zu areas\n", demo.areas.size());
  const auto line = [](int number, const Area& a, std::string_view description) {
    const Counts n = counts_of(a);
    if (!a.has_list) {
      std::printf("  %2d %-40.40s no list; %zu files on disk\n", number,
                  std::string(description).c_str(), a.loose.size());
      return;
    }
    std::printf(
        "  %2d %-40.40s %5zu entries: %d missing, %d wrong size, %d offline, "
        "%zu not listed\n",
        number, std::string(description).c_str(), a.entries.size(), n.missing, n.wrong, n.offline,
        a.loose.size());
    std::printf("     %s%s\n", a.list_file.c_str(),
                a.further_dirs.empty() ? "" : "  (and FA<n>.TXT directories)");
  };
  for (std::size_t i = 0; i < demo.areas.size(); ++i) {
    line(static_cast<int>(i) + 1, demo.areas[i], demo.areas[i].record.description);
  }
  std::printf("  %s: %zu external areas\n", (work / "koram.bbs").c_str(), demo.externals.size());
  for (std::size_t i = 0; i < demo.externals.size(); ++i) {
    const ExternalArea& x = demo.externals[i];
    line(static_cast<int>(demo.areas.size() + i) + 1, x.area, x.description_line);
  }
  std::printf("  %s: BBS directory C:\\KO\\, temporary directory C:\\TEMP\\\n",
              (work / CONFIG_FILE_NAME).c_str());
  std::printf("  %d files, %s bytes on disk\n", disk.files(),
              grouped(bytes_used(root) +
                      (work.string().rfind(root.string(), 0) == 0 ? 0 : bytes_used(work)))
                  .c_str());
}

bool is_empty_dir(const fs::path& p) {
  std::error_code ec;
  return !fs::exists(p, ec) || (fs::is_directory(p, ec) && fs::is_empty(p, ec));
}

int usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: make_demo [--force] <dir> [<work dir>]\n"
               "Writes a demo Kornath BBS: <dir>/c is drive C, <dir>/cdrom drive D; the work\n"
               "dir (default <dir>/work) gets KORAM.DAT and koram.bbs. An existing demo is\n"
               "replaced only with --force.\n");
  return 2;
}

int run(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--force") {
      force = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a.rfind("-", 0) == 0) {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.empty() || args.size() > 2) return usage();

  std::error_code ec;
  const fs::path root = fs::absolute(args[0], ec).lexically_normal();
  const fs::path work =
      (args.size() > 1 ? fs::absolute(args[1], ec) : root / "work").lexically_normal();
  if (!is_empty_dir(root) && !force) {
    std::fprintf(stderr, "make_demo: %s is not empty; give --force to write the demo over it\n",
                 root.c_str());
    return 1;
  }
  for (const char* name : {CONFIG_FILE_NAME, "koram.bbs"}) {
    if (fs::exists(work / name, ec) && !force) {
      std::fprintf(stderr, "make_demo: %s exists; give --force to replace it\n",
                   (work / name).c_str());
      return 1;
    }
  }
  if (force) {
    // Only the drives this program writes are cleared; the rest stays.
    for (const fs::path& p : {root / "c", root / "cdrom"}) {
      fs::remove_all(p, ec);
      if (ec) {
        std::fprintf(stderr, "make_demo: %s: %s\n", p.c_str(), ec.message().c_str());
        return 1;
      }
    }
  }

  Demo demo;
  std::string err;
  if (!plan(demo, err)) {
    std::fprintf(stderr, "make_demo: %s\n", err.c_str());
    return 1;
  }
  Disk disk(root / "c", root / "cdrom");
  if (!disk.directory("C:\\", err) || !disk.directory("D:\\", err) ||
      !write_demo(demo, disk, work, err)) {
    std::fprintf(stderr, "make_demo: %s\n", err.c_str());
    return 1;
  }
  report(demo, disk, root, work);
  return 0;
}

}  // namespace
}  // namespace koram::demo

int main(int argc, char** argv) { return koram::demo::run(argc, argv); }
