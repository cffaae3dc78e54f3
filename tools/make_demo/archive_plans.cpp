// The archives the demo writes and the plans of its new uploads.
#include "tools/make_demo/archive_plans.h"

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
#include "tools/make_demo/catalogue.h"

namespace koram::demo {

// Packs named members into ZIP, LZH or ARJ bytes in memory, and makes from a fixed table the
// uploads that no list names. new_upload_archives walks the table, fills members without data from
// the caller's Random, hands them to make_archive and appends each result to the caller's vector.
// Every draw moves the shared random sequence on, so adding or reordering plans also changes what
// is planned afterwards. A failure comes back as false with the reason in err.
bool make_archive(const std::string& name, char kind, const std::vector<archive_member>& members,
                  const Day& date, std::string& bytes, std::string& err) {
  const std::tm when = to_tm(date);
  switch (kind) {
    case 'l':
      bytes = lzh_bytes(members, when);
      return true;
    case 'a':
      bytes = arj_bytes(name, members, when);
      return true;
    case 'z': {
      // libarchive writes to a file; the bytes are read back from a scratch
      // file so that every archive is handled alike.
      char scratch[] = "/tmp/make_demo-XXXXXX";
      // mkstemp creates the file and writes its real name over the six X's, so scratch has to be a
      // writable array and holds the usable path only from here on.
      const int fd = mkstemp(scratch);
      if (fd < 0) {
        err = "cannot make a scratch file in /tmp";
        return false;
      }
      // Only the unique path is needed: write_zip is given the name, not the descriptor, which
      // would otherwise stay open for each ZIP made.
      close(fd);
      const bool ok = write_zip(scratch, members, to_time(date), err);
      if (ok) {
        std::ifstream in(scratch, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      // Runs after success and failure alike, so no scratch file is left in /tmp; the reading
      // stream has already closed at the end of its block.
      std::remove(scratch);
      return ok;
    }
  }
  // Reached only by a kind outside the switch; bytes is then left as the caller passed it.
  err = "unknown archive kind for " + name;
  return false;
}

namespace {

// An archive to make: its name, its kind ('z' ZIP, 'l' LZH, 'a' ARJ) and its
// members; a member without data gets a filler program.
struct ArchivePlan {
  const char* name;
  // Chooses the format on its own, without a look at the extension: CDCAT20.SDN has kind 'a' and
  // so becomes an ARJ archive.
  char kind;
  std::vector<archive_member> members;
};

// The new uploads that nobody has listed yet: archives with and without
// FILE_ID.DIZ or DESC.SDI, in every form the description reader meets.
std::vector<ArchivePlan> new_upload_plans() {
  // 38 equal bytes and CR LF, 40 bytes in all. Being a std::string, it also lets the plans below
  // join it to plain literals with +.
  const std::string rule = std::string(38, '\xC4') + "\r\n";
  return {
      {"QSORT15.ZIP",
       'z',
       {{"FILE_ID.DIZ", rule +
                            "  QuickSort 1.5 - sorts text files of\r\n"
                            "  any size, by column, field or key.\r\n"
                            "  Handles 4 GB files, uses XMS.\r\n" +
                            rule + "  Freeware from Tallgrass Software\r\n"},
        {"QSORT.EXE", ""},
        {"QSORT.DOC", "QuickSort manual.\r\n"}}},
      {"TERMPR30.LZH",
       'l',
       {{"FILE_ID.DIZ",
         "TermPro 3.0 - terminal program with\r\n"
         "Zmodem, Ymodem-G, ANSI music and a\r\n"
         "dialing directory of 200 entries.\r\n"
         "Scripts and host mode included.\r\n"},
        {"TERMPRO.EXE", ""}}},
      {"BBSLST04.ARJ",
       'a',
       {{"FILE_ID.DIZ",
         "BBS List for the Kornath area, 2004\r\n"
         "edition: 85 boards with phone numbers,\r\n"
         "telnet addresses and hours.\r\n"},
        {"BBSLIST.TXT", "Kornath area BBS list.\r\n"}}},
      {"CDCAT20.SDN",
       'a',
       {{"DESC.SDI",
         "CD Catalog 2.0 - keeps a catalogue of\r\n"
         "all your CD-ROMs and finds any file in\r\n"
         "seconds. Shareware Distribution Network.\r\n"},
        {"CDCAT.EXE", ""}}},
      {"NEWSRD11.ZIP",
       'z',
       {{"FILE_ID.DIZ",
         "NewsReader 1.1 - an offline Usenet news reader for DOS that reads SOUP packets, "
         "threads the articles, keeps a kill file and writes replies, all in 200K of memory.\r\n"
         "Shareware, register for $20.\r\n"},
        {"NEWSRD.EXE", ""}}},
      {"PICSHO10.ZIP", 'z', {{"PICSHOW.EXE", ""}, {"README.TXT", "PicShow slide show.\r\n"}}},
      {"MAILR21.ZIP",
       'z',
       {{"DESC.SDI", "MailRoom 2.1 (the DESC.SDI text)\r\n"},
        {"FILE_ID.DIZ",
         "MailRoom 2.1 - mail tosser and scanner\r\n"
         "for FidoNet style networks, with\r\n"
         "areafix and a duplicate checker.\r\n"},
        {"MAILR.EXE", ""}}},
      {"PATCH12.ZIP",
       'z',
       {{"file_id.diz",
         "Patch 1.2 for Node Monitor 3.0, fixes\r\n"
         "the chat page on nodes above 9.\r\n"},
        {"PATCH.EXE", ""}}},
      {"DIZTALL.ZIP",
       'z',
       {{"FILE_ID.DIZ",
         "Kornath Software Sampler 2004\r\n"
         "------------------------------\r\n"
         "1. Directory Magic 3.5\r\n"
         "2. QuickCache 2.0\r\n"
         "3. HexView 2.4\r\n"
         "4. TreeEd 3.0\r\n"
         "5. ZCopy 4.1\r\n"
         "6. MemInfo 2.2\r\n"
         "7. SysMon 3.2\r\n"
         "8. BootMenu 2.5\r\n"
         "9. FindDup 1.3\r\n"
         "10. Compare 1.1\r\n"
         "All shareware, one registration\r\n"
         "for the whole set: $40.\r\n"},
        {"SAMPLER.EXE", ""}}},
  };
}

}  // namespace

// The new uploads made on disk in dir, and two files that are no archives.
bool new_upload_archives(Random& r, const std::string& dir, std::vector<Loose>& out,
                         std::string& err) {
  for (const ArchivePlan& s : new_upload_plans()) {
    Loose f;
    f.name = s.name;
    f.dir = dir;
    f.date = random_day(r, 2004, 2004);
    // A copy, because the plan is const and its empty members are filled in below.
    std::vector<archive_member> members = s.members;
    for (archive_member& m : members) {
      if (m.data.empty()) m.data = filler_program(r, m.name);
    }
    std::string bytes;
    // Stops at the first archive that fails; those already appended stay in out, so the caller
    // must go by the result and not by what out holds.
    if (!make_archive(s.name, s.kind, members, f.date, bytes, err)) return false;
    // The size has to be read before the move on the next line, which leaves bytes with
    // unspecified contents.
    f.size = bytes.size();
    f.bytes = std::move(bytes);
    out.push_back(std::move(f));
  }
  // These two get a size but no bytes, which marks them as files without real contents, unlike the
  // archives above.
  for (const char* plain : {"README.1ST", "NEWGAME.EXE"}) {
    Loose f;
    f.name = plain;
    f.dir = dir;
    f.date = random_day(r, 2004, 2004);
    f.size = r.size(300, 200000);
    out.push_back(std::move(f));
  }
  return true;
}

}  // namespace koram::demo
