/*
 * Sets up an entry whose name points out of its area's directory and runs seven commands on it,
 * one after the other. Each case queues the command's own answers and a key for the error window,
 * then checks that the refusal was shown and that the files, the other area's list and the entry
 * are unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "file_ops/copy_to_directory.h"
#include "file_ops/delete_remove.h"
#include "file_ops/move_area.h"
#include "file_ops/rename.h"
#include "platform/terminal/keys.h"
#include "tests/screen/file_ops_fixture.h"

namespace koram {
namespace {

using file_ops_test::entry_line;
using file_ops_test::FileOps;

// The cast keeps a character above 0x7F from reaching the key lookup as a negative number.
Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// An entry whose name leads out of the area's directory into another one.
const std::string ESCAPING = entry_line("..\\NEWUP\\V.Z", "0,005", "01-02-94", "Not here");

using RefusedNames = FileOps;

TEST_F(RefusedNames, ANameThatLeadsOutOfTheDirectoryIsRefusedByEveryCommand) {
  const area_entry two[] = {
      {"Test files", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL},
      {"Other area", "C:\\OTHER\\", "C:\\OTHER\\KOFILES.BBS", AREA_NORMAL},
  };
  areas = AreaTable(two, test::AreaDir::location());
  struct Case {
    const char* what;
    std::function<void()> keys_before;  // the command's own questions
    std::function<bool()> run;
    bool tagged = false;
  };
  // Each run gives false for the outcome expected here. Alt-C is negated because its function is
  // expected to return true even though the only tagged entry was refused.
  const Case cases[] = {
      {"D", [&] { keys({ch('y')}); },
       [&] { return delete_or_remove_file(open_list, areas, 0, mode_delete) != 0; }},
      {"N",
       [&] {
         // The field opens with the old name, which fills all 12 columns, so 12 deletes empty it.
         for (int i = 0; i < 12; ++i) keys({key::DEL});
         answer("NEW.ZIP");
       },
       [&] { return rename_file(open_list, areas, 0); }},
      {"M", [] {}, [&] { return move_entry_to_area(open_list, areas, 0, 1); }},
      {"C", [&] { answer("D:\\SAVE"); },
       [&] { return copy_file_to_directory(open_list, areas, 0, false); }},
      {"O", [&] { answer("D:\\SAVE"); }, [&] { return move_file_offline(open_list, areas, 0); }},
      {"Alt-C", [&] { answer("D:\\SAVE"); },
       [&] { return !copy_tagged_to_directory(open_list, areas, 0); }, true},
      {"Alt-O", [&] { answer("D:\\SAVE"); },
       [&] { return move_tagged_offline(open_list, areas, 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("V.Z", "a file of another area", 'C', "NEWUP");
    put_file("KOFILES.BBS", "\x1A", 'C', "OTHER");
    std::filesystem::remove_all(host('D', ""));
    std::filesystem::create_directories(host('D', "SAVE"));
    open({ESCAPING});
    if (c.tagged) tag_entries({0});
    // Without this, the message of an earlier case would satisfy the check below.
    backend_->seen.clear();
    c.keys_before();
    // The error window's key; a tagged run first looks for a waiting Esc.
    if (c.tagged) keys({HeadlessBackend::PAUSE});
    keys({key::ENTER});
    EXPECT_FALSE(c.run());
    // No key left over means the error window did take its Enter.
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_TRUE(seen("Not a plain file name: ..\\NEWUP\\V.Z"));
    EXPECT_EQ(read('C', "NEWUP/V.Z"), "a file of another area");
    EXPECT_EQ(names('C', "NEWUP"), (std::set<std::string>{"V.Z"}));
    EXPECT_TRUE(names('D', "SAVE").empty());
    EXPECT_EQ(read('C', "OTHER/KOFILES.BBS"), "\x1A");
    ASSERT_EQ(open_list.list.last_entry(), 0);
    EXPECT_EQ(line(0), ESCAPING);
    // A refused entry keeps its tag.
    EXPECT_EQ(tag(0), c.tagged ? 1 : 0);
  }
}

}  // namespace
}  // namespace koram
