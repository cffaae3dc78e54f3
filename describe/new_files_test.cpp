#include "describe/new_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "file_list/save.h"
#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "tests/screen/file_ops_fixture.h"
#include "tools/demo_archive.h"

namespace koram {
namespace {

ScreenReporter sysop;

using file_ops_test::entry_line;
using file_ops_test::text_of;

Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// The walk of key A over the area "Test files" (C:\FILES\, and C:\MORE\ as
// its second directory when FA1.TXT is written), answering each offer by the
// offered file's name.
class NewFiles : public file_ops_test::FileOps {
 protected:
  NewFiles() {
    backend_->on_key = [this](std::size_t n) {
      static const std::regex offer(R"( (\S+) (\d+) bytes)");
      const std::string shown = screen_at(n);
      if (shown.find("Not in KOFILES.BBS, add it? [Y/n/d]") == std::string::npos) return;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(shown, m, offer)) << shown;
      const std::string name = m[1];
      offered.push_back(name);
      const auto it = answers.find(name);
      if (it == answers.end()) {
        backend_->type_now(ch('n'));
        return;
      }
      if (name == vanishing) std::filesystem::remove(host('C', "FILES/" + name));
      for (Key k : it->second) backend_->type_now(k);
    };
  }

  void second_directory() const { test::AreaDir::write(dir.host("FA1.TXT"), "C:\\MORE\\\r\n"); }

  bool walk() { return add_new_files(open_list, areas, 0); }

  // The names as they stand in the list, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < open_list.list.entries.size(); ++i) {
      std::string n = line(i).substr(0, 12);
      n.erase(n.find_last_not_of(' ') + 1);
      out.push_back(n);
    }
    return out;
  }

  // The keys that add a file and save the editor's description unchanged.
  static std::vector<Key> add_and_save() { return {key::ENTER, key::ESC, ch('y')}; }

  std::map<std::string, std::vector<Key>> answers;  // by name; n for the rest
  std::vector<std::string> offered;
  std::string vanishing;  // a file that is gone by the time it is deleted
};

TEST_F(NewFiles, OnlyFilesWithoutEntryAndWithAPlainNameAreOffered) {
  second_directory();
  open({entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha"),
        entry_line("BETA.ZIP", "1,000", "01-02-94", "Beta")});
  for (const char* name : {"alpha.zip", "BETA.ZIP", "kofiles.bak", "KOFILBBS.OLD", "NEW1.ZIP",
                           "new2.txt", "MY FILE.ZIP", "LONGER_THAN12.ZIP", "A:B.ZIP"})
    put_file(name, "x");
  put_file("NEW3.ZIP", "x", 'C', "MORE");
  put_file("Alpha.Zip", "x", 'C', "MORE");
  std::filesystem::create_directory(host('C', "FILES/SUBDIR"));
  const std::string before = list_bytes();

  keys({key::ENTER});  // the report of the names passed over
  backend_->keep_presented = true;
  EXPECT_FALSE(walk());
  // The walk shows each name passed over as it comes to it.
  for (const char* name : {"MY FILE.ZIP", "LONGER_THAN12.ZIP", "A:B.ZIP"}) {
    const std::string shown = std::string(name) + "  (skipped)";
    EXPECT_TRUE(std::any_of(
        backend_->presented.begin(), backend_->presented.end(),
        [&](const Screen& s) { return text_of(s, 22).find(shown) != std::string::npos; }))
        << name;
  }

  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"NEW1.ZIP", "NEW3.ZIP", "new2.txt"}));
  const std::string report = screen_at(keys_read() - 1);
  EXPECT_NE(report.find(" and 2 more"), std::string::npos) << report;
  EXPECT_NE(report.find("Not offered: names are 1 to 12 characters"), std::string::npos) << report;
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA.ZIP", "BETA.ZIP"}));
  EXPECT_EQ(list_bytes(), before);
}

// Whether text stands on the row inside a window's border: after it only
// blanks up to the right border.
bool boxed(const std::string& row, const std::string& text) {
  const std::size_t at = row.find(text);
  if (at == std::string::npos) return false;
  const std::size_t after = row.find_first_not_of(' ', at + text.size());
  return after != std::string::npos && row.compare(after, 3, "\u2502") == 0;
}

// A link that leads outside the drives is not offered, one inside them is;
// the reports of the files passed over fit on the screen.
TEST_F(NewFiles, LinksOutsideTheDrivesAreNotOfferedAndTheReportsFit) {
  open({entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha")});
  test_support::TempDir outside;
  outside.write("shadow", "secret");
  ASSERT_EQ(symlink((outside / "shadow").c_str(), host('C', "FILES/SHADOW.TXT").c_str()), 0);
  put_file("REAL.TXT", "x", 'C', "MORE");
  ASSERT_EQ(symlink(host('C', "MORE/REAL.TXT").c_str(), host('C', "FILES/INSIDE.TXT").c_str()), 0);
  put_file("A NAME FAR TOO LONG FOR THE LIST.ZIP", "x");

  keys({key::ENTER, key::ENTER});  // the two reports
  EXPECT_FALSE(walk());
  EXPECT_EQ(offered, std::vector<std::string>{"INSIDE.TXT"});
  const Screen& names = at_key(keys_read() - 2);
  EXPECT_TRUE(boxed(text_of(names, 11), "C:\\FILES\\A NAME FAR TOO LONG FOR THE LIST.ZIP"))
      << test_support::whole_screen(names);
  EXPECT_TRUE(boxed(text_of(names, 12),
                    "Not offered: names are 1 to 12 characters, no blanks, none of "
                    "\\ / : * ?"))
      << test_support::whole_screen(names);
  const Screen& links = at_key(keys_read() - 1);
  EXPECT_TRUE(boxed(text_of(links, 11), "C:\\FILES\\SHADOW.TXT"))
      << test_support::whole_screen(links);
  EXPECT_TRUE(boxed(text_of(links, 12), "Not offered: links that lead outside the drives"))
      << test_support::whole_screen(links);
}

// An area from the external-area file keeps its list under a name of its own.
TEST_F(NewFiles, TheAreasOwnListIsNotOfferedUnderAnyName) {
  const area_entry external[] = {{"Stash", "C:\\FILES\\", "C:\\FILES\\files.bbs", AREA_EXTERNAL}};
  areas = AreaTable(external, test::AreaDir::location());
  put_file("FILES.BBS", entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha") + "\r\n");
  ASSERT_TRUE(load_file_list(open_list.list, areas, 0, sysop).reported(sysop));
  put_file("NEW.ZIP", "x");
  EXPECT_FALSE(walk());
  EXPECT_EQ(offered, std::vector<std::string>{"NEW.ZIP"});
}

TEST_F(NewFiles, EscEndsTheWalkBeforeTheNextDirectory) {
  second_directory();
  open({entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha")});
  put_file("FIRST.ZIP", "x");
  put_file("SECOND.ZIP", "x", 'C', "MORE");
  answers["FIRST.ZIP"] = {key::ESC};
  EXPECT_FALSE(walk());
  EXPECT_EQ(offered, std::vector<std::string>{"FIRST.ZIP"});
  EXPECT_EQ(names(), std::vector<std::string>{"ALPHA.ZIP"});
}

// Files added before the Esc stay, and the list is sorted by the default
// order (file name).
TEST_F(NewFiles, AddedFilesAreSortedInAndEscKeepsThem) {
  second_directory();
  open({entry_line("ZULU.ZIP", "1,000", "01-02-94", "Zulu"),
        entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha")});
  put_file("mike.zip", "x");
  put_file("SECOND.ZIP", "x", 'C', "MORE");
  answers["mike.zip"] = add_and_save();
  answers["SECOND.ZIP"] = {key::ESC};
  EXPECT_TRUE(walk());
  EXPECT_EQ(offered, (std::vector<std::string>{"mike.zip", "SECOND.ZIP"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA.ZIP", "MIKE.ZIP", "ZULU.ZIP"}));
}

// The entry's first line: the name upper-cased, the size text, today's date
// and the archive's description (or the placeholder) as the editor saved it.
TEST_F(NewFiles, NewEntriesCarryNameSizeTodayAndDescription) {
  open({});
  std::string err;
  ASSERT_TRUE(demo::write_zip(host('C', "FILES/util.zip"),
                              {{"file_id.diz", "Best Util 1.0\r\nDoes it all\r\n"}}, 0, err))
      << err;
  put_file("TINY.TXT", "12345");
  for (const auto& [name, size] :
       {std::pair<const char*, std::uintmax_t>{"MID.DAT", 1234567}, {"BIG.DAT", 12345678}}) {
    put_file(name, "");
    std::filesystem::resize_file(host('C', std::string("FILES/") + name), size);
  }
  for (const char* name : {"util.zip", "TINY.TXT", "MID.DAT", "BIG.DAT"})
    answers[name] = add_and_save();
  EXPECT_TRUE(walk());
  ASSERT_EQ(open_list.list.entries.size(), 4u);
  EXPECT_EQ(line(0), entry_line("BIG.DAT", "12345,678", "03-15-94", "<No Description Available>"));
  EXPECT_EQ(line(1), entry_line("MID.DAT", "1,234,567", "03-15-94", "<No Description Available>"));
  EXPECT_EQ(line(2), entry_line("TINY.TXT", "0,005", "03-15-94", "<No Description Available>"));
  const std::string zip_size =
      format_size_text(std::filesystem::file_size(host('C', "FILES/util.zip")));
  EXPECT_EQ(line(3), entry_line("UTIL.ZIP", zip_size, "03-15-94",
                                "Best Util 1.0\x02"
                                "Does it all"));
}

TEST_F(NewFiles, AnEntryNotSavedLeavesTheListAndTheHighlightAsTheyWere) {
  open(area_screen_test::numbered_entries(20));
  for (int i = 0; i < 5; ++i) move_highlight(open_list, Direction::down);
  const list_view view = open_list.view;
  const std::string before = file_list_bytes(open_list.list);
  put_file("NEW.ZIP", "x");
  answers["NEW.ZIP"] = {key::ENTER, key::ESC, ch('n')};
  EXPECT_FALSE(walk());
  EXPECT_EQ(offered, std::vector<std::string>{"NEW.ZIP"});
  EXPECT_EQ(open_list.view, view);
  EXPECT_EQ(file_list_bytes(open_list.list), before);
}

TEST_F(NewFiles, TheFirstFileOfAnEmptyListIsHighlightedOnTheFirstRow) {
  open({});
  put_file("ONLY.ZIP", "x");
  answers["ONLY.ZIP"] = add_and_save();
  EXPECT_TRUE(walk());
  EXPECT_EQ(names(), std::vector<std::string>{"ONLY.ZIP"});
  EXPECT_EQ(open_list.view, fresh_list_view(0));
}

// d asks again; n keeps the file, yes deletes it, and a delete that fails is
// shown with the file and the reason. None of them gets an entry.
TEST_F(NewFiles, DeleteAnswers) {
  open({entry_line("ALPHA.ZIP", "1,000", "01-02-94", "Alpha")});
  for (const char* name : {"KEEP.ZIP", "DROP.ZIP", "GONE.ZIP"}) put_file(name, "x");
  answers["KEEP.ZIP"] = {ch('d'), ch('n')};
  answers["DROP.ZIP"] = {ch('D'), key::ENTER};
  answers["GONE.ZIP"] = {ch('d'), ch('y'), key::ENTER};
  vanishing = "GONE.ZIP";
  EXPECT_FALSE(walk());
  EXPECT_EQ(offered.size(), 3u);
  EXPECT_TRUE(exists('C', "FILES/KEEP.ZIP"));
  EXPECT_FALSE(exists('C', "FILES/DROP.ZIP"));
  EXPECT_TRUE(seen("C:\\FILES\\GONE.ZIP"));
  EXPECT_TRUE(seen("No such file or directory"));
  EXPECT_EQ(names(), std::vector<std::string>{"ALPHA.ZIP"});
}

}  // namespace
}  // namespace koram
