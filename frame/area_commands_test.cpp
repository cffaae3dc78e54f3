#include "frame/area_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "file_list/header.h"
#include "platform/terminal/help.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/screen_text.h"
#include "screen/file_area.h"
#include "tests/screen/area_screen_fixture.h"

namespace koram {
namespace {

ScreenReporter sysop;

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;
using area_screen_test::hex;
using area_screen_test::screen_text_of;
using area_screen_test::text_of;

Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

std::string lines(int n, const char* glyph) { return test_support::repeat(glyph, n); }

// A kept screen without the free memory figure, which moves on its own.
std::string steady_text(const Screen& s) {
  std::string text = screen_text_of(s);
  return text.substr(text.find('\n'));
}

const char* const QUESTION = "Do you wish to save KOFILES.BBS? [Y/n]";

class AreaCommands : public AreaScreen {
 protected:
  // Three entries out of name order; sorting by name gives ALPHA, MIKE, ZULU.
  void write_three() {
    write_list({entry_line("ZULU.ZIP", "12345,678", "03-04-95",
                           "Last by name\x02"
                           "more"),
                entry_line("ALPHA.ZIP", "1,234", "01-02-94", "First by name"),
                entry_line("MIKE.LZH", "OFFLINE", "12-31-99", "In the middle")});
    original_ = list_bytes();
  }
  std::string sorted_bytes() const {
    return entry_line("ALPHA.ZIP", "1,234", "01-02-94", "First by name") + "\r\n" +
           entry_line("MIKE.LZH", "OFFLINE", "12-31-99", "In the middle") + "\r\n" +
           entry_line("ZULU.ZIP", "12345,678", "03-04-95",
                      "Last by name\x02"
                      "more") +
           "\r\n\x1A";
  }
  static bool asks(const Screen& s) {
    return screen_row_text(s, 12).find(QUESTION) != std::string::npos;
  }
  // How many of the kept screens show the save question.
  int questions_seen() const {
    int n = 0;
    for (std::size_t k = 0; k < keys_read(); ++k) n += asks(at_key(k)) ? 1 : 0;
    return n;
  }

  std::string original_;
  Workspace work{test_files_area(), {}};
};

TEST_F(AreaCommands, StatusAndKeySummaryWindows) {
  write_three();
  keys({key::DOWN, ch('x'), ch('X'), key::ESC});
  enter_area(work, 0);
  ASSERT_EQ(keys_read(), 4u);
  const Screen& s = at_key(0);
  EXPECT_TRUE(
      std::regex_match(text_of(s, 0), std::regex("File area # 1 {21}KO-RAM 2\\.12 {5}Free Memory: "
                                                 "[0-9]+ bytes")))
      << text_of(s, 0);
  EXPECT_EQ(text_of(s, 1), "File: 1 of 3");
  EXPECT_EQ(text_of(s, 2),
            "Total bytes: 12,346,912" + std::string(27, ' ') + "Tue, Mar 15,1994  02:05 PM");
  EXPECT_EQ(text_of(s, 3), lines(33, "═") + "[ C:\\FILES\\ ]" + lines(34, "═"));
  EXPECT_EQ(screen_row_attrs(s, 1), hex(colour_stats(), 80));
  EXPECT_EQ(screen_row_attrs(s, 0).substr(33 * 2, 13 * 2), hex(0x0E, 13));
  EXPECT_EQ(screen_row_attrs(s, 3), hex(colour_list_normal(), 33) +
                                        hex(colour_hilite_on(colour_list_normal()), 13) +
                                        hex(colour_list_normal(), 34));
  EXPECT_EQ(text_of(at_key(1), 1), "File: 2 of 3");

  // Page 1, and page 2 after X; X again shows page 1.
  const std::vector<std::string> page_1 = {
      "═[ Alt-H=HELP ]" + lines(18, "═") + "[ Test files ]" + lines(33, "═"),
      "Add files          (Alt-) File_id.diz  reName file         Text search",
      "(Alt-) Copy file   Header              (Alt-) Offline      Verify",
      "(Alt-) Delete      (Alt-) marK date    (Alt-) Remove file  Alt-T/U Tag/Untag all",
      "Edit file          (Alt-) Move file    Sort files          Xtra options",
  };
  const std::vector<std::string> page_2 = {
      page_1[0],
      "(Alt-) F1-F10 DOS programs: Hot Keys   Where else: same content",
      "Ctrl-D DOS programs: Menu              Ctrl-S Save KOFILES",
      "<SPACE> Tag file                       <ESC> Exit area",
      "<ENTER> View description               Xtra options",
  };
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(text_of(at_key(1), 19 + r), page_1[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(text_of(at_key(2), 19 + r), page_2[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(text_of(at_key(3), 19 + r), page_1[static_cast<std::size_t>(r)]) << r;
  }
  // Hot letters in bright white on the light grey lines.
  EXPECT_EQ(screen_row_attrs(at_key(1), 20).substr(0, 6), "0F0707");
  EXPECT_EQ(screen_row_attrs(at_key(2), 21).substr(0, 14), "0F0F0F0F0F0F07");
  EXPECT_EQ(screen_row_attrs(at_key(1), 19).substr(0, 4),
            hex(colour_list_normal()) + hex(colour_hilite_on(colour_list_normal())));
}

TEST_F(AreaCommands, LeavingAtOnceAsksNothingEvenWhenLoadingAddedMarks) {
  // A first line longer than 78 characters gets line-break marks on loading
  // and the sysop is told; the list still counts as unchanged.
  write_list({entry_line("LONG.ZIP", "1,000", "01-02-94",
                         std::string(40, 'a') + " " + std::string(30, 'b'))});
  keys({key::ENTER, key::ESC});
  enter_area(work, 0);
  EXPECT_NE(screen_row_text(at_key(0), 11).find("Smileys added in file list."), std::string::npos);
  EXPECT_EQ(questions_seen(), 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
}

TEST_F(AreaCommands, SaveQuestionAfterASort) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // after S F Esc
    bool saved;
    int questions;
  };
  const std::vector<Case> cases = {
      {"Enter saves", {key::ENTER}, true, 1},
      {"Y saves", {ch('y')}, true, 1},
      {"N leaves without saving", {ch('N')}, false, 1},
      {"n leaves without saving", {ch('n')}, false, 1},
      {"Esc stays; the next Esc asks again", {key::ESC, key::ESC, ch('n')}, false, 2},
      {"Esc stays with the changes, which a later yes saves",
       {key::ESC, key::ESC, ch('Y')},
       true,
       2},
  };
  for (const Case& c : cases) {
    write_three();
    backend_->seen.clear();
    keys({ch('S'), ch('F'), key::ESC});
    for (Key k : c.keys) backend_->push_key(k);
    enter_area(work, 0);
    EXPECT_EQ(backend_->keys_left(), 0u) << c.what;
    EXPECT_EQ(list_bytes(), c.saved ? sorted_bytes() : original_) << c.what;
    EXPECT_EQ(questions_seen(), c.questions) << c.what;
    // The sorted list is shown from its first entry.
    EXPECT_EQ(text_of(at_key(2), 4).substr(0, 13), " ALPHA.ZIP   ") << c.what;
  }
  // Back in the list after Esc on the question, with the sort kept.
  EXPECT_FALSE(asks(at_key(4)));
  EXPECT_EQ(text_of(at_key(4), 5).substr(0, 13), " MIKE.LZH    ");
}

TEST_F(AreaCommands, AFailedSaveKeepsTheSysopInTheArea) {
  write_three();
  // The list file goes away while the question is up, so the save fails.
  backend_->on_key = [this](std::size_t n) {
    if (n == 3) std::filesystem::remove(list_path());
  };
  keys({ch('s'), ch('f'), key::ESC, key::ENTER, key::ENTER, key::DOWN, key::ESC, ch('n')});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  // Key 4 closes the error window naming the file; key 5 is read in the list.
  EXPECT_NE(screen_text_of(at_key(4)).find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(asks(at_key(5)));
  EXPECT_EQ(text_of(at_key(5), 1), "File: 1 of 3");
  EXPECT_EQ(text_of(at_key(6), 1), "File: 2 of 3");
  EXPECT_EQ(text_of(at_key(6), 4).substr(0, 13), " ALPHA.ZIP   ");
  EXPECT_TRUE(asks(at_key(7)));
  EXPECT_FALSE(std::filesystem::exists(list_path()));
}

TEST_F(AreaCommands, CtrlSSavesAndClearsTheChange) {
  write_three();
  keys({ch('S'), ch('F'), key::CTRL_S, key::ESC});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(list_bytes(), sorted_bytes());
  EXPECT_EQ(questions_seen(), 0);

  // Ctrl-S, then a sort, then Esc asks.
  write_three();
  backend_->seen.clear();
  keys({key::CTRL_S, ch('S'), ch('D'), key::ESC, ch('n')});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(questions_seen(), 1);
  EXPECT_EQ(list_bytes(), original_);
}

// Another program's additions to the list file, the file staying the same
// file.
void append_to(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

bool asks_about_change(const Screen& s) {
  return screen_text_of(s).find("KOFILES.BBS has been changed on disk by another program.") !=
         std::string::npos;
}

TEST_F(AreaCommands, AnUploadRecordedMeanwhileIsMergedAtTheSaveAndShown) {
  write_three();
  const std::string upload = entry_line("BRAVO.ZIP", "1,000", "06-07-95", "An upload");
  // The BBS records an upload behind the list's Ctrl-Z just before Ctrl-S.
  backend_->on_key = [&](std::size_t n) {
    if (n == 4) append_to(list_path(), upload + "\r\n");
  };
  keys({ch('S'), ch('F'), key::DOWN, key::DOWN, key::CTRL_S, key::ESC});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(questions_seen(), 0);
  // The upload follows the last entry; the sorted entries stay as sorted.
  const std::string sorted = sorted_bytes();
  EXPECT_EQ(list_bytes(), sorted.substr(0, sorted.size() - 1) + upload + "\r\n\x1A");
  // The list shows the upload at its end, the highlight still on ZULU.ZIP,
  // the total counted again and a line telling what was merged.
  const Screen& s = at_key(5);
  EXPECT_EQ(text_of(s, 1), "File: 3 of 4" + std::string(38, ' ') + "1 entry merged from disk");
  EXPECT_EQ(text_of(s, 2).substr(0, 23), "Total bytes: 12,347,912");
  const char* const rows[] = {" ALPHA.ZIP   ", " MIKE.LZH    ", " ZULU.ZIP    ", " BRAVO.ZIP   "};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(text_of(s, 4 + r).substr(0, 13), rows[r]) << r;
  EXPECT_EQ(screen_row_attrs(s, 6).substr(2, 2), hex(colour_list_hilite()));
}

TEST_F(AreaCommands, AListRewrittenMeanwhileIsAskedAboutAndCanBeLoadedFromDisk) {
  write_three();
  // Another program takes MIKE.LZH out of the list while the sysop sorts.
  const std::string rewritten =
      entry_line("ZULU.ZIP", "12345,678", "03-04-95",
                 "Last by name\x02"
                 "more") +
      "\r\n" + entry_line("ALPHA.ZIP", "1,234", "01-02-94", "First by name") + "\r\n\x1A";
  backend_->on_key = [&](std::size_t n) {
    if (n == 2) test::AreaDir::write(list_path(), rewritten);
  };
  // Esc, yes to saving, Enter at the question: nothing is written and the
  // sysop stays. Esc, yes, L: the list is loaded from disk; Esc leaves.
  keys({ch('S'), ch('F'), key::ESC, key::ENTER, key::ENTER, key::ESC, ch('y'), ch('l'), key::ESC});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(questions_seen(), 2);
  EXPECT_TRUE(asks_about_change(at_key(4)));
  EXPECT_TRUE(asks_about_change(at_key(7)));
  EXPECT_FALSE(asks_about_change(at_key(5)));
  EXPECT_EQ(text_of(at_key(5), 1), "File: 1 of 3");
  EXPECT_EQ(text_of(at_key(5), 6).substr(0, 13), " ZULU.ZIP    ");
  EXPECT_EQ(text_of(at_key(8), 1), "File: 1 of 2");
  EXPECT_EQ(text_of(at_key(8), 4).substr(0, 13), " ZULU.ZIP    ");
  EXPECT_EQ(text_of(at_key(8), 5).substr(0, 13), " ALPHA.ZIP   ");
  EXPECT_EQ(text_of(at_key(8), 6), "");
  EXPECT_EQ(list_bytes(), rewritten);
}

TEST_F(AreaCommands, HeaderIsMadeAndShown) {
  write_three();
  keys({ch('h'), key::ENTER, key::ESC, ch('y')});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  const std::vector<std::string> header =
      standard_header("Test files", 1, false, 3, "12,346,912", local_now());
  const Screen& shown = at_key(1);
  for (int i = 0; i < 10; ++i) {
    std::string want = header[static_cast<std::size_t>(i)];
    want.pop_back();  // its newline
    std::string got;
    for (int c = 1; c <= 78; ++c) got += static_cast<char>(shown.at(1 + i, c).ch);
    EXPECT_EQ(got, want) << "header line " << i;
  }
  EXPECT_NE(text_of(shown, 12).find("Press a key...┘"), std::string::npos) << text_of(shown, 12);
  EXPECT_EQ(text_of(at_key(2), 1), "File: 1 of 3");  // the window has gone
  EXPECT_EQ(questions_seen(), 1);
  std::string want_file;
  for (const std::string& l : header) want_file += l.substr(0, l.size() - 1) + "\r\n";
  EXPECT_EQ(list_bytes().substr(0, want_file.size()), want_file);
  EXPECT_EQ(list_bytes().substr(want_file.size()), original_);
}

TEST_F(AreaCommands, TheByteTotalIsCountedAgainOnlyWhenTold) {
  write_three();
  ASSERT_TRUE(load_file_list(work.open_list.list, work.areas, 0, sysop).reported(sysop));
  work.open_list.view = fresh_list_view(work.open_list.list.last_entry());
  {
    AreaCommandLoop loop(work, 0);
    loop.refresh_status();
    EXPECT_EQ(text_of(screen(), 2).substr(0, 23), "Total bytes: 12,346,912");

    // A command that changed the sizes and says so with 1: no recount.
    write_column(work.open_list.list.entries[1], SIZE_COLUMN, "    0,001");
    loop.command_answered(true, 1);
    loop.refresh_status();
    EXPECT_EQ(loop.list_changed(), 1);
    EXPECT_EQ(text_of(screen(), 2).substr(0, 23), "Total bytes: 12,346,912");

    // A command that answers false leaves the state alone.
    loop.command_answered(false, 2);
    loop.refresh_status();
    EXPECT_EQ(text_of(screen(), 2).substr(0, 23), "Total bytes: 12,346,912");

    // With 2 the total is counted before the next key, and the state drops
    // back to 1; a shorter total leaves no digits of the old one behind.
    write_column(work.open_list.list.entries[0], SIZE_COLUMN, "    5,000");
    loop.command_answered(true, 2);
    loop.refresh_status();
    EXPECT_EQ(loop.list_changed(), 1);
    EXPECT_EQ(loop.total_text(), "5,001");
    EXPECT_EQ(text_of(screen(), 2),
              "Total bytes: 5,001" + std::string(32, ' ') + "Tue, Mar 15,1994  02:05 PM");
  }
  work.open_list.list.clear();
}

TEST_F(AreaCommands, ACdRomAreaRefusesDeletingMovingAndRenaming) {
  const area_entry cdrom[] = {{"CD files", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_CDROM}};
  Workspace cd{AreaTable(cdrom, test::AreaDir::location()), {}};
  write_three();
  const char* const no_delete = "Cannot Delete files off of CD-ROM";
  const char* const no_move = "Cannot Move files off of CD-ROM";
  const std::pair<Key, const char*> refused[] = {
      {ch('D'), no_delete}, {ch('d'), no_delete},
      {0x2000, no_delete},  {ch('M'), no_move},
      {ch('m'), no_move},   {0x3200, no_move},
      {ch('O'), no_move},   {ch('o'), no_move},
      {0x1800, no_move},    {ch('N'), "Cannot rename file on CD-ROM"}};
  for (const auto& [k, message] : refused) {
    SCOPED_TRACE(message);
    backend_->seen.clear();
    keys({k, key::ENTER, key::ESC});
    enter_area(cd, 0);
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_NE(screen_row_text(at_key(1), 11).find(message), std::string::npos)
        << screen_text_of(at_key(1));
    EXPECT_EQ(questions_seen(), 0);
    EXPECT_EQ(list_bytes(), original_);
  }
  // C and K still ask their questions there.
  for (const auto& [k, asked] : {std::pair<Key, const char*>{ch('C'), "Copy: To which"},
                                 {ch('K'), "Mark with <T>oday's date"}}) {
    SCOPED_TRACE(asked);
    backend_->seen.clear();
    keys({k, key::ESC, key::ESC});
    enter_area(cd, 0);
    EXPECT_NE(screen_text_of(at_key(1)).find(asked), std::string::npos);
    EXPECT_EQ(screen_text_of(at_key(1)).find("CD-ROM"), std::string::npos);
  }
}

TEST_F(AreaCommands, FileCommandsMarkTheListChanged) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // before Esc
    bool asks;
  };
  // ALPHA.ZIP is on disk, MIKE.LZH is not.
  const Case cases[] = {
      {"K then Esc marks nothing", {ch('k'), key::ESC}, false},
      {"K then T", {ch('k'), ch('t')}, true},
      {"Alt-K then F stopped after marking one",
       {key::DOWN, key::SPACE, key::SPACE, 0x2500, ch('f')},
       true},
      {"C copies and changes no entry", {key::DOWN, ch('c'), ch('D'), ch(':'), key::ENTER}, false},
      {"O marks offline", {key::DOWN, ch('o'), ch('D'), ch(':'), key::ENTER}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_three();
    test::AreaDir::write(dir.drive_path('C', "FILES/ALPHA.ZIP"), "alpha");
    std::filesystem::remove(dir.drive_path('D', "ALPHA.ZIP"));
    backend_->seen.clear();
    for (Key k : c.keys) keys({k});
    keys({key::ESC});
    if (c.asks) keys({ch('n')});
    enter_area(work, 0);
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_EQ(questions_seen(), c.asks ? 1 : 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.drive_path('C', "FILES/ALPHA.ZIP")));
  EXPECT_EQ(test_support::read_file(dir.drive_path('D', "ALPHA.ZIP")), "alpha");
}

TEST_F(AreaCommands, DeleteRemoveAndVerifyKeys) {
  const std::string zulu = entry_line("ZULU.ZIP", "12345,678", "03-04-95",
                                      "Last by name\x02"
                                      "more");
  const std::string zulu_offline = entry_line("ZULU.ZIP", "OFFLINE", "03-04-95",
                                              "Last by name\x02"
                                              "more");
  const std::string alpha = entry_line("ALPHA.ZIP", "1,234", "01-02-94", "First by name");
  const std::string mike = entry_line("MIKE.LZH", "OFFLINE", "12-31-99", "In the middle");
  const auto list_of = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out + "\x1A";
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;  // then Esc and, when asked, Y
    std::string saved;      // empty: no save question
    const char* total;      // on the status window before Esc
    bool alpha_file;
  };
  // ZULU.ZIP's file is missing, ALPHA.ZIP's holds 1,234 bytes.
  const std::vector<Case> cases = {
      {"R removes the highlighted entry",
       {ch('r'), ch('y')},
       list_of({alpha, mike}),
       "1,234",
       true},
      {"D deletes the file and the entry",
       {key::DOWN, ch('D'), key::ENTER},
       list_of({zulu, mike}),
       "12,345,678",
       false},
      {"D on a missing file keeps the entry and asks nothing on leaving",
       {ch('d'), ch('y'), key::ENTER},
       "",
       "12,346,912",
       true},
      {"Alt-D over the tagged entries",
       {key::DOWN, key::SPACE, Key{0x2000} /* Alt-D */, ch('y')},
       list_of({zulu, mike}),
       "12,345,678",
       false},
      {"Alt-R over the tagged entries",
       {key::SPACE, key::SPACE, Key{0x1300} /* Alt-R */, ch('y'), ch('y')},
       list_of({mike}),
       "0",
       true},
      {"V answered o marks the missing file offline",
       {ch('v'), ch('o')},
       list_of({zulu_offline, alpha, mike}),
       "1,234",
       true},
  };
  for (const Case& c : cases) {
    write_three();
    test::AreaDir::write(dir.drive_path('C', "FILES/ALPHA.ZIP"), std::string(1234, 'a'));
    backend_->seen.clear();
    for (Key k : c.keys) backend_->push_key(k);
    backend_->push_key(key::ESC);
    if (!c.saved.empty()) backend_->push_key(ch('Y'));
    enter_area(work, 0);
    EXPECT_EQ(backend_->keys_left(), 0u) << c.what;
    EXPECT_EQ(list_bytes(), c.saved.empty() ? original_ : c.saved) << c.what;
    EXPECT_EQ(questions_seen(), c.saved.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(text_of(at_key(c.keys.size()), 2).substr(0, 13 + std::strlen(c.total)),
              std::string("Total bytes: ") + c.total)
        << c.what;
    EXPECT_EQ(std::filesystem::exists(dir.drive_path('C', "FILES/ALPHA.ZIP")), c.alpha_file)
        << c.what;
  }
}

TEST_F(AreaCommands, EmptyListShowsNothingToView) {
  write_list({"Header only"});
  keys({key::ENTER, ch('t'), ch('S'), key::ESC});
  enter_area(work, 0);
  // Enter, T and S do nothing on an empty list: no window opened, no change.
  for (std::size_t k = 1; k < keys_read(); ++k) {
    EXPECT_EQ(text_of(at_key(k), 1), "File: 1 of 0");
    EXPECT_EQ(steady_text(at_key(k)), steady_text(at_key(0))) << k;
  }
  EXPECT_EQ(backend_->keys_left(), 0u);
}

TEST_F(AreaCommands, FunctionKeysAndCtrlDRunTheExternalPrograms) {
  const std::string out = std::filesystem::absolute("out").string();
  test_support::ScopedEnv comspec("COMSPEC", "/bin/sh");
  test_support::ScopedEnv out_env("OUT", out.c_str());
  set_field_text(config.programs[1], "echo +f >>\"$OUT\"");
  set_field_text(config.programs[9], "echo ten >>\"$OUT\"");
  const std::string alpha = dir.drive_path('C', "FILES/ALPHA.ZIP").string() + "\n";
  struct Case {
    const char* what;
    std::vector<Key> keys;  // before Esc
    std::string out;
  };
  const Case cases[] = {
      {"F2 on the highlighted entry", {key::DOWN, key::f(2)}, alpha},
      {"F10 needs no file", {key::f(10)}, "ten\n"},
      {"Alt-F10 once for each tagged entry", {key::SPACE, key::SPACE, 0x7100}, "ten\nten\n"},
      {"Ctrl-D then Esc runs nothing", {key::CTRL_D, key::ESC}, ""},
      {"Ctrl-D, the F2 entry chosen", {key::DOWN, key::CTRL_D, key::DOWN, key::ENTER}, alpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_three();
    test::AreaDir::write(dir.drive_path('C', "FILES/ALPHA.ZIP"), "alpha");
    std::filesystem::remove(out);
    backend_->seen.clear();
    for (Key k : c.keys) keys({k});
    // The Esc that leaves is typed after the programs ran, not while the
    // tagged run looks for one.
    keys({HeadlessBackend::PAUSE, key::ESC});
    enter_area(work, 0);
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_EQ(std::filesystem::exists(out) ? test_support::read_file(out) : "", c.out);
    // The list itself is not changed: no save question.
    EXPECT_EQ(questions_seen(), 0);
  }
}

TEST_F(AreaCommands, AltHShowsTheHelpOfTheAreaScreen) {
  const std::string data = std::string(KORAM_SOURCE_DIR) + "/data";
  const std::string dirs[] = {data};
  ASSERT_TRUE(help_open(2, 14, 50, 20, colour_help(), "KORAM", dirs));
  write_three();
  keys({key::ALT_H, key::ESC, key::ESC});
  enter_area(work, 0);
  help_close();
  EXPECT_NE(screen_text_of(at_key(1)).find("FILE AREA SCREEN"), std::string::npos);
  EXPECT_EQ(steady_text(at_key(2)), steady_text(at_key(0)));
}

TEST_F(AreaCommands, EnterViewsTheDescriptionAndTKeepsItsText) {
  write_three();
  keys({key::ENTER, key::ESC,                            // the viewer, closed by Esc
        ch('t'), ch('m'), ch('i'), ch('d'), key::ENTER,  // search "mid"
        key::ESC,                                        // stop at the match
        ch('T'), key::ESC,                               // the prompt offers "MID"
        key::ESC});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_NE(screen_text_of(at_key(1)).find("Last by name"), std::string::npos);
  EXPECT_NE(screen_text_of(at_key(1)).find("more"), std::string::npos);
  EXPECT_EQ(text_of(at_key(8), 1), "File: 3 of 3");  // stopped on MIKE.LZH
  EXPECT_NE(screen_text_of(at_key(9)).find("MID"), std::string::npos);
}

TEST_F(AreaCommands, EditAndDescriptionKeys) {
  write_three();
  // E: the size of ZULU.ZIP typed as 1 and saved; F finds no archive; Alt-F
  // finds no tagged entry; Esc and yes save the list.
  keys({ch('e'), key::UP, key::UP});
  for (int i = 0; i < 9; ++i) keys({key::DEL});
  keys({ch('1'), key::ENTER, key::ESC, ch('y'),  // 0 .. 15
        ch('f'), key::ESC,                       // 16, 17
        0x2100, HeadlessBackend::PAUSE,          // 18
        key::ESC, ch('y')});                     // 19, 20
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  // E changed a size, so the total was counted again before the next key.
  EXPECT_EQ(text_of(at_key(16), 2).substr(0, 18), "Total bytes: 1,235");
  EXPECT_NE(screen_text_of(at_key(17)).find("No FILE_ID.DIZ or DESC.SDI in file"),
            std::string::npos);
  EXPECT_EQ(questions_seen(), 1);
  EXPECT_EQ(list_bytes(), entry_line("ZULU.ZIP", "0,001", "03-04-95",
                                     "Last by name\x02"
                                     "more") +
                              "\r\n" + original_.substr(original_.find("ALPHA.ZIP")));
}

// Every key of the table runs one command: no two rows share a key, and the
// list view, which is asked first, takes none of them.
TEST(AreaKeyTable, EveryKeyRunsOneCommand) {
  std::set<Key> seen;
  for (const AreaCommand& command : area_key_table()) {
    EXPECT_GT(command.keys.count, 0u);
    for (Key k : command.keys.all()) {
      SCOPED_TRACE(testing::Message() << "key " << std::hex << k);
      EXPECT_TRUE(seen.insert(k).second);
      list_view view = fresh_list_view(40);
      EXPECT_FALSE(list_navigate(
          view, k, [](Direction) {}, [] {}));
    }
  }
}

}  // namespace
}  // namespace koram
