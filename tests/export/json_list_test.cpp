// The JSON document over the small export BBS: nulls for OFFLINE sizes and
// dates that are none, whether each file is there, CP437 decoded.
#include <gtest/gtest.h>

#include <string>

#include "export/export_command.h"
#include "export/json_list.h"
#include "tests/export/export_bbs.h"
#include "tests/support/quiet_stdout.h"

namespace koram {
namespace {

// Exports one small area as JSON and compares the whole document byte for byte. The list and the
// files on disk are set up separately, so size, date and presence are each tested on their own:
// one entry has its file, one is OFFLINE, and one has neither a valid date nor a file.
TEST(JsonList, EntriesOfAnArea) {
  test::ExportBbs bbs;
  // The literals break after \x81 because a hex escape would otherwise swallow the b and e of
  // "ber". Byte 0x02 splits a description into pieces, and at the start of a line it continues the
  // entry above.
  bbs.add_area("Caf\x82 \"files\"",
               "HERE.ZIP        0,010  12-31-99  Here\x02second \\ piece\r\n"
               "\x02"
               "third \x81"
               "ber\r\n"
               "GONE.ZIP      OFFLINE  01-01-00  Not on line\r\n"
               "ODD.ZIP         0,020  99-99-99\r\n\x1a");
  // The lower-case name must still count as present for HERE.ZIP.
  bbs.write("AREA1/here.zip", "0123456789");
  ExportJob job;
  job.format = "json";
  job.output = "lists.json";
  BatchReporter reporter;
  {
    test_support::QuietStdout quiet;
    EXPECT_EQ(run_export(bbs.areas(), job, reporter, {}).problem, "");
  }
  // The OFFLINE entry counts among the 3 files but adds nothing to the bytes: 10 + 20 = 30.
  const std::string want =
      "{\"generated\": \"2026-12-18T12:00:00+00:00\", \"bbs_directory\": \"C:\\\\BBS\\\\\", "
      "\"areas\": [\n"
      " {\"number\": 1, \"description\": \"Caf\xC3\xA9 \\\"files\\\"\", \"directory\": "
      "\"C:\\\\AREA1\\\\\", \"cdrom\": false, \"files\": 3, \"bytes\": 30, \"entries\": [\n"
      "  {\"name\": \"HERE.ZIP\", \"size\": 10, \"offline\": false, \"date\": \"1999-12-31\", "
      "\"description\": [\"Here\", \"second \\\\ piece\", \"third \xC3\xBC"
      "ber\"], "
      "\"exists\": true},\n"
      "  {\"name\": \"GONE.ZIP\", \"size\": null, \"offline\": true, \"date\": \"2000-01-01\", "
      "\"description\": [\"Not on line\"], \"exists\": false},\n"
      "  {\"name\": \"ODD.ZIP\", \"size\": 20, \"offline\": false, \"date\": null, "
      "\"description\": [\"\"], \"exists\": false}]}\n"
      "]}\n";
  EXPECT_EQ(test_support::read_file("lists.json"), want);
}

}  // namespace
}  // namespace koram
