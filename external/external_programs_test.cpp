/*
 * Checks first how an entry's text is read and expanded, as plain strings, and then what happens
 * when real shells run it. The commands write to the file named by $OUT, so a test reads there
 * which path arrived and takes a missing file to mean that nothing ran. That file, the
 * configuration, the open list and the recording backend are shared by the steps of a test, so
 * loops that run several commands delete or overwrite the output between them. Keys are queued
 * before the call that will wait for them, and the backend's counts and recorded screens are
 * looked at afterwards.
 */
#include "external/external_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/screen/file_ops_fixture.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

ScreenReporter sysop;

using file_ops_test::entry_line;
using file_ops_test::FileOps;
using test_support::RecordingBackend;
using test_support::ScopedEnv;

// Each entry passes through read_program_entry and its command then through
// expand_program_command, so the expected text is the work of both. ":ls  -l  " loses the colon
// and the outer blanks but keeps the two inner ones, while " :ls" keeps its colon because a blank
// comes first.
TEST(ProgramEntry, WhatTheInterpreterGets) {
  // "+f" as a reference to the path in the quoting it stands in, and the
  // interpreter's words for COMSPEC.
  const std::string bare = "\"${KORAM_FILE}\"";
  const std::string in_double = "${KORAM_FILE}";
  // Closes the single quotes, adds a double-quoted reference and opens them again: '<+f>' becomes
  // '<'"${KORAM_FILE}"'>', three pieces with no blank between them and so one word to the shell.
  const std::string in_single = "'\"${KORAM_FILE}\"'";
  const std::string sh = "/bin/sh";
  struct Case {
    std::string entry;
    bool in_area_directory;
    bool uses_file;
    std::string command;
  };
  // Quoting has to be followed as the shell follows it. In \'+f the escaped quote opens nothing,
  // so the reference is the bare one; in "$(cat "+f")+f" the inner quotes belong to the inner
  // command, and after its ")" the outer double quotes are still open.
  const Case cases[] = {
      {"less +f", false, true, "less " + bare},
      {"cmp +f +f", false, true, "cmp " + bare + " " + bare},
      {":ls  -l  ", true, false, "ls  -l"},
      {" :ls", false, false, ":ls"},
      {std::string(41, ' '), false, false, ""},
      {"COMSPEC", false, false, sh},
      {"COMSPEC -c 'a COMSPEC' xCOMSPEC COMSPECx", false, false,
       sh + " -c 'a COMSPEC' xCOMSPEC COMSPECx"},
      {"echo \"<+f>\"", false, true, "echo \"<" + in_double + ">\""},
      {"echo '<+f>'", false, true, "echo '<" + in_single + ">'"},
      {"echo \\'+f \"\\\"+f\"", false, true, "echo \\'" + bare + " \"\\\"" + in_double + "\""},
      // A command inside a command is unquoted again, in double quotes too.
      {"echo \"$(cat +f)\"", false, true, "echo \"$(cat " + bare + ")\""},
      {"echo \"`cat +f`\" +f", false, true, "echo \"`cat " + bare + "`\" " + bare},
      {"echo \"$(cat \"+f\")+f\"", false, true,
       "echo \"$(cat \"" + in_double + "\")" + in_double + "\""},
      {"(cat +f) '`'+f", false, true, "(cat " + bare + ") '`'" + bare},
      // A backslash is no escape inside single quotes: the quote ends there.
      {"printf '<%s>\\n' 'C:\\' +f", false, true, "printf '<%s>\\n' 'C:\\' " + bare},
      // No limit of words or length.
      {"printf %s 1 2 3 4 5 6 7 8 9 10 11 +f", false, true,
       "printf %s 1 2 3 4 5 6 7 8 9 10 11 " + bare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const ProgramEntry entry = read_program_entry(c.entry);
    EXPECT_EQ(entry.in_area_directory, c.in_area_directory);
    EXPECT_EQ(entry.uses_file, c.uses_file);
    EXPECT_EQ(expand_program_command(entry.command, sh), c.command);
  }
}

// The area "Test files" with a real interpreter: commands write what they
// were given into the file $OUT.
class ExternalPrograms : public FileOps {
 protected:
  // n counts from 1 like the function keys while the table counts from 0, so 3 fills programs[2];
  // a 0 would wrap to a huge index.
  void set_program(int n, const std::string& text) {
    set_field_text(config.programs[static_cast<std::size_t>(n - 1)], text);
  }
  std::string out() const { return test_support::read_file(out_path_); }
  // The shell creates the file while setting up the redirection, before the command itself starts,
  // so the file exists even if the command writes nothing.
  bool ran() const { return std::filesystem::exists(out_path_); }
  std::string host_file(const std::string& name) const { return host('C', "FILES/" + name); }
  // The only area is directory (a host path), holding the file name and a
  // list of its one entry; the list is open with that entry highlighted.
  void open_area_at(const std::filesystem::path& directory, const std::string& name) {
    std::filesystem::create_directories(directory);
    test_support::write_file(directory / name, "x");
    test_support::write_file(directory / "KOFILES.BBS",
                             entry_line(name, "0,001", "01-02-94", "Hostile") + "\r\n\x1A");
    const std::string dos_dir = directory.string() + "/";
    const std::string list_file = dos_dir + "KOFILES.BBS";
    const area_entry area[] = {{"Hostile", dos_dir, list_file, AREA_NORMAL}};
    areas = AreaTable(area, test::AreaDir::location());
    // A failed ASSERT returns from this helper only, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(load_file_list(open_list.list, areas, 0, sysop).reported(sysop));
    open_list.view = fresh_list_view(open_list.list.last_entry());
  }

  // Absolute, because an entry with ":" runs in the area's directory and a relative path would
  // land there. It must also be declared before out_env_, which takes its characters during
  // construction.
  const std::string out_path_ = std::filesystem::absolute("out").string();
  ScopedEnv comspec_{"COMSPEC", "/bin/sh"};
  ScopedEnv out_env_{"OUT", out_path_.c_str()};
};

// The output must equal the whole path between "<" and ">". printf repeats its format for each
// further argument, so a path split into words would show up as extra brackets or as lost blanks.
TEST_F(ExternalPrograms, HostileNamesReachTheProgramAsOneArgumentAndRunNothing) {
  // Blanks, quotes, ';', '&', '|', '$()', '`' and a newline in the directory
  // and the name; none of them may split the path or run anything, wherever
  // "+f" stands in the command.
  const std::filesystem::path hostile =
      std::filesystem::absolute("it's a $(touch PWNED);\n\"dir\" `touch PWNED`&|(x)");
  // A name holds at most 12 characters.
  const std::string name = "$(touch P1)'";
  ASSERT_NO_FATAL_FAILURE(open_area_at(hostile, name));

  // The path goes through every kind of quoting and nesting, down to a command inside a command.
  // Command substitution drops trailing newlines only, so the newline in the middle of the path
  // has to survive.
  const std::string entries[] = {
      "printf '<%s>' +f >\"$OUT\"",
      ":printf '<%s>' +f >\"$OUT\"",
      "printf %s \"<+f>\" >\"$OUT\"",
      "printf %s '<+f>' >\"$OUT\"",
      "printf %s \"<$(printf %s +f)>\" >\"$OUT\"",
      "printf %s \"<$(printf %s \"+f\")>\" >\"$OUT\"",
      "printf %s \"<$(printf %s '+f')>\" >\"$OUT\"",
      "printf %s \"<`printf %s +f`>\" >\"$OUT\"",
      "x=`printf %s +f`;printf %s \"<$x>\">\"$OUT\"",
      "printf %s \"<$(echo \"$(echo +f)\")>\">\"$OUT\"",
  };
  for (const char* interpreter : {"/bin/sh", "/bin/bash"}) {
    // A shell the host does not have is passed over.
    if (!std::filesystem::exists(interpreter)) continue;
    ScopedEnv comspec("COMSPEC", interpreter);
    for (const std::string& entry : entries) {
      SCOPED_TRACE(std::string(interpreter) + ": " + entry);
      // The last entry is exactly 41 characters long; a blank before its final ">" would make it
      // 42 and stop the test here.
      ASSERT_LE(entry.size(), 41u);
      // Without this, an entry that wrote nothing would be judged by the output of the one before
      // it.
      std::filesystem::remove(out_path_);
      set_program(3, entry);
      EXPECT_TRUE(run_program(open_list, areas, 0, 3));
      EXPECT_EQ(out(), "<" + (hostile / name).string() + ">");
    }
  }
  // Entries without ":" run in the test's own directory and the one with ":" in the area's, so a
  // "touch" hidden in the path could leave its file in either place.
  for (const char* made : {"PWNED", "P1"}) {
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(hostile / made));
  }
}

TEST_F(ExternalPrograms, PlusFBehindAQuotedBackslashIsOneWordAndRunsNothing) {
  const std::filesystem::path hostile = std::filesystem::absolute("a b;touch PWNED");
  ASSERT_NO_FATAL_FAILURE(open_area_at(hostile, "A.ZIP"));

  set_program(3, "printf '<%s>\\n' 'C:\\' +f >\"$OUT\"");
  EXPECT_TRUE(run_program(open_list, areas, 0, 3));
  EXPECT_EQ(out(), "<C:\\>\n<" + (hostile / "A.ZIP").string() + ">\n");
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
  EXPECT_FALSE(std::filesystem::exists(hostile / "PWNED"));
}

TEST_F(ExternalPrograms, ALongCommandOfManyWordsRunsWhole) {
  const std::string name = "LONG.ZIP";
  const std::string deep(120, 'D');
  put_file(name, "x", 'C', "FILES/" + deep);
  open({entry_line(name, "0,001", "01-02-94", "Far down")});
  const std::string deep_dir = "C:\\FILES\\" + deep + "\\";
  const area_entry long_area[] = {{"Long", deep_dir, "C:\\FILES\\KOFILES.BBS", AREA_NORMAL}};
  areas = AreaTable(long_area, test::AreaDir::location());
  const std::string path = host('C', "FILES/" + deep + "/" + name);
  set_program(4, "printf %s 1 2 3 4 5 6 7 8 9 +f >\"$OUT\"");
  // Makes sure the case is long enough to mean something: with the path written in, the command
  // passes 127 characters.
  ASSERT_GT(std::string("printf %s 1 2 3 4 5 6 7 8 9 '" + path + "'").size(), 127u);
  EXPECT_TRUE(run_program(open_list, areas, 0, 4));
  // printf %s puts nothing between its arguments, so the nine digits run together and a lost word
  // would be a missing digit.
  EXPECT_EQ(out(), "123456789" + path);
}

// The screen and the directory are noted once before the loop, and each run has to give both back,
// whether the command ended normally, by a signal or with status 127.
TEST_F(ExternalPrograms, TheProgramRunsOnTheReleasedTerminalAndEverythingComesBack) {
  put_file("ALPHA.ZIP", "alpha");
  open({entry_line("ALPHA.ZIP", "0,005", "01-02-94", "First")});
  const Screen before = screen();
  const std::string cwd = std::filesystem::current_path();
  struct Case {
    std::string entry;
    std::string out;
  };
  // In the COMSPEC entries the single quotes keep the outer shell from expanding $0, so it is the
  // inner shell that prints the name it was started by. In the signal entry $$ is the
  // interpreter's own process number, and the echo has finished before the kill.
  const Case cases[] = {
      {":pwd >\"$OUT\"", host('C', "FILES").string() + "\n"},
      {"pwd >\"$OUT\"", cwd + "\n"},
      {"COMSPEC -c 'echo \"$0\"' >\"$OUT\"", "/bin/sh\n"},
      // Ended by a signal: the screen and the directory come back all the same.
      {":echo x >\"$OUT\"; kill -KILL $$", "x\n"},
      // A shell's status 127 is that of the last command typed in it: no
      // window.
      {"COMSPEC -c 'echo \"$0\"; exit 127' >\"$OUT\"", "/bin/sh\n"},
  };
  // The backend's counts add up over the loop, so they are compared with a running total.
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    set_program(5, c.entry);
    EXPECT_TRUE(run_program(open_list, areas, 0, 5));
    ++runs;
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    EXPECT_EQ(backend_->resumes(), runs);
    EXPECT_FALSE(backend_->suspended());
    EXPECT_EQ(screen_difference(backend_->shown(), before), "");
  }
  // The released terminal's text also gathers over the loop: five runs leave five copies of the
  // message, each after its own clearing of the screen.
  EXPECT_EQ(backend_->released_text(),
            test_support::repeat("<clear>Type EXIT or exit to return to KO-RAM!\n\n", runs));
}

// Each case must return false, show its reason in an error window that Enter closes, and leave no
// output file. The first four are refused before the terminal is released; the last two fail only
// once it has been.
TEST_F(ExternalPrograms, RefusalsAndFailuresAreShownAndRunNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> list;
    std::string entry;
    const char* comspec;
    std::string first_line;
    std::string second_line;
  };
  const std::string alpha = entry_line("ALPHA.ZIP", "0,005", "01-02-94", "On disk");
  const std::string gone = entry_line("GONE.ZIP", "0,005", "01-02-94", "Not on disk");
  const Case cases[] = {
      {"+f on an empty list",
       {},
       "less +f",
       "/bin/sh",
       "No file for +f: the file list is empty",
       ""},
      {"+f for a file found nowhere",
       {gone},
       "less +f",
       "/bin/sh",
       "C:\\FILES\\GONE.ZIP",
       "No such file or directory"},
      {"':' where the area's directory is gone",
       {alpha},
       ":touch \"$OUT\"",
       "/bin/sh",
       "C:\\FILES",
       "No such file or directory"},
      {"':' where the area's directory is a file",
       {alpha},
       ":touch \"$OUT\"",
       "/bin/sh",
       "C:\\FILES",
       "Not a directory"},
      {"no interpreter",
       {alpha},
       "touch \"$OUT\"",
       "/no/such/shell",
       "Error shelling to DOS",
       "No such file or directory"},
      {"no such command",
       {alpha},
       ":koram-no-such-command +f \"$OUT\"",
       "/bin/sh",
       "koram-no-such-command",
       "Command not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each pass, since a case before may have removed C:\FILES.
    put_file("ALPHA.ZIP", "alpha");
    open(c.list);
    // Comes after open, so the list is already loaded when its directory disappears.
    if (c.first_line == "C:\\FILES") std::filesystem::remove_all(host('C', "FILES"));
    if (c.second_line == "Not a directory") {
      std::filesystem::remove_all(host('C', "FILES"));
      test_support::write_file(host('C', "FILES"), "");
    }
    ScopedEnv interpreter("COMSPEC", c.comspec);
    set_program(2, c.entry);
    // Cases share texts such as "No such file or directory", so what was recorded for the last one
    // must not answer for this one.
    backend_->seen.clear();
    keys({key::ENTER});
    EXPECT_FALSE(run_program(open_list, areas, 0, 2));
    // The Enter was used up, so a window did wait for it; a silent refusal would leave the key in
    // the queue.
    EXPECT_EQ(backend_->keys_left(), 0u);
    // Each text stands alone on its line of the error window.
    EXPECT_TRUE(seen("│  " + c.first_line + "  ") || seen("│  " + c.first_line + "│"));
    if (!c.second_line.empty()) {
      EXPECT_TRUE(seen("│  " + c.second_line + "  ") || seen("│  " + c.second_line + "│"));
    }
    EXPECT_FALSE(ran());
    // The file standing in the directory's place has to go before the next pass can put files
    // under C:\FILES again.
    if (c.second_line == "Not a directory") std::filesystem::remove(host('C', "FILES"));
  }
  // Only the interpreter that could not be started and the one that found
  // no such command had the terminal.
  EXPECT_EQ(backend_->suspends(), 2);
}

// Counterpart of the empty-list refusal above: only "+f" needs a highlighted file.
TEST_F(ExternalPrograms, ACommandWithoutAFileRunsOnAnEmptyList) {
  open({});
  set_program(1, "echo ok >\"$OUT\"");
  EXPECT_TRUE(run_program(open_list, areas, 0, 1));
  EXPECT_EQ(out(), "ok\n");
}

TEST_F(ExternalPrograms, TheMenuShowsTheTenEntriesAndRunsTheOneChosen) {
  put_file("ALPHA.ZIP", "alpha");
  open({entry_line("ALPHA.ZIP", "0,005", "01-02-94", "First")});
  set_program(1, "echo one >\"$OUT\"");
  set_program(2, "echo two >\"$OUT\"");
  // The shell takes everything from "#" on as a comment, so this fills 41 characters and still
  // runs just pwd.
  set_program(7, "pwd >\"$OUT\" # an entry of 41 characters!!");
  const Screen before = screen();

  keys({key::ESC});
  EXPECT_FALSE(run_program(open_list, areas, 0, PROGRAM_FROM_MENU));
  EXPECT_FALSE(ran());
  EXPECT_EQ(screen_difference(screen(), before), "");
  // The border at row 3, column 20 round 43 x 15 cells; the F1 entry
  // highlighted.
  const Screen& menu = at_key(0);
  // 45 cells are the 43 inside and a border on each side. Entry n stands on row 5 + n, so F7 is on
  // row 12 and F10 on row 15.
  const auto row = [&](int r) { return test_support::cells(menu, r, 20, 45); };
  const auto framed = [](std::string inside) {
    inside.resize(43, ' ');
    return "\xB3" + inside + "\xB3";
  };
  EXPECT_EQ(row(3), "\xDA" + std::string(43, '\xC4') + "\xBF");
  EXPECT_EQ(row(4), framed("             EXTERNAL PROGRAMS"));
  EXPECT_EQ(row(5), framed(""));
  EXPECT_EQ(row(6), framed(" F1  echo one >\"$OUT\""));
  EXPECT_EQ(test_support::attrs(menu, 6, 21, 4), test_support::hex(0x0F, 4));
  // Only the command is highlighted, not its key label: " F1  " takes columns 21 to 25, and the 16
  // characters of the command start at column 26.
  EXPECT_EQ(test_support::attrs(menu, 6, 26, 16), test_support::hex(0xF0, 16));
  EXPECT_EQ(row(7), framed(" F2  echo two >\"$OUT\""));
  EXPECT_EQ(test_support::attrs(menu, 7, 26, 16), test_support::hex(0x0F, 16));
  // An entry wider than the window is cut at its border.
  EXPECT_EQ(row(12), framed(" F7  pwd >\"$OUT\" # an entry of 41 character"));
  EXPECT_EQ(row(15), framed(" F10"));
  EXPECT_EQ(row(17), framed("     <ESC> to exit"));
  EXPECT_EQ(row(19), "\xC0" + std::string(43, '\xC4') + "\xD9");

  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string out;  // empty: nothing ran
  };
  const auto ch = [](char c) {
    return HeadlessBackend::key_for_char(static_cast<unsigned char>(c));
  };
  const Case cases[] = {
      {"Enter on F1", {key::ENTER}, "one\n"},
      {"Down to F2", {key::DOWN, key::ENTER}, "two\n"},
      {"a letter finds its entry",
       {ch('p'), key::ENTER},
       std::filesystem::current_path().string() + "\n"},
      {"<ESC> to exit", {key::UP, key::ENTER}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(out_path_);
    for (Key k : c.keys) keys({k});
    // The answer must be true exactly when output is expected.
    EXPECT_EQ(run_program(open_list, areas, 0, PROGRAM_FROM_MENU), !c.out.empty());
    // A key left over would be read by the next case's menu.
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_EQ(ran() ? out() : "", c.out);
  }
}

class TaggedPrograms : public ExternalPrograms {
 protected:
  // Eight entries ONE.ZIP ... EIGHT.ZIP with their files, but SIX.ZIP's file
  // missing; entry 5 highlighted.
  void eight() {
    std::vector<std::string> lines;
    for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT"}) {
      const std::string file = std::string(name) + ".ZIP";
      if (file != "SIX.ZIP") put_file(file, name);
      lines.push_back(entry_line(file, "0,001", "01-02-94", name));
    }
    open(lines);
    move_highlight_to(open_list, 4);
    // Appends, so the file lists the runs in order; with ">" only the last one would remain.
    set_program(2, "echo +f >>\"$OUT\"");
  }
  // Counts entries from 1, while tag_entries and move_highlight_to count from 0: tagging {2, 6}
  // reads back here as 3 and 7.
  std::vector<int> tags() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < open_list.list.entries.size(); ++i)
      if (tag(i) == 1) out.push_back(static_cast<int>(i) + 1);
    return out;
  }
  // One line for each run, in the order given, so comparing it with out() checks the order of the
  // walk as well.
  std::string ran_for(std::initializer_list<const char*> names) const {
    std::string out;
    for (const char* n : names) out += host_file(n) + "\n";
    return out;
  }
};

// The walk moves the highlight to each tagged entry, so selected and top are compared with a copy
// taken before it.
TEST_F(TaggedPrograms, RunsForEachTaggedEntryInTurnAndPutsTheViewBack) {
  eight();
  tag_entries({2, 6});  // THREE and SEVEN
  const list_view before = open_list.view;
  run_program_tagged(open_list, areas, 0, 2);
  EXPECT_EQ(out(), ran_for({"THREE.ZIP", "SEVEN.ZIP"}));
  EXPECT_EQ(tags(), std::vector<int>{});
  EXPECT_EQ(open_list.view.selected, before.selected);
  EXPECT_EQ(open_list.view.top, before.top);

  // No tags: nothing runs and the view stays.
  std::filesystem::remove(out_path_);
  run_program_tagged(open_list, areas, 0, 2);
  EXPECT_FALSE(ran());
  EXPECT_EQ(open_list.view.selected, before.selected);
}

// One refusal does not end the walk: SEVEN.ZIP, after the missing SIX.ZIP, still runs, and only
// number 6 remains tagged.
TEST_F(TaggedPrograms, AnEntryRefusedKeepsItsTag) {
  eight();
  tag_entries({2, 5, 6});  // SIX.ZIP has no file
  // The key for the error window, not one waiting when the walk looks.
  keys({HeadlessBackend::PAUSE, key::ENTER});
  run_program_tagged(open_list, areas, 0, 2);
  EXPECT_TRUE(seen("C:\\FILES\\SIX.ZIP"));
  EXPECT_EQ(out(), ran_for({"THREE.ZIP", "SEVEN.ZIP"}));
  EXPECT_EQ(tags(), std::vector<int>{6});
}

TEST_F(TaggedPrograms, EscBetweenTwoEntriesEndsTheWalkWhereItIs) {
  eight();
  tag_entries({2, 6});
  // Esc typed while the first command runs.
  bool typed = false;
  // The output file shows that the first command has started. The flag lets Esc be typed once;
  // otherwise later polls would add more.
  backend_->on_poll = [&](RecordingBackend& b) {
    if (!typed && ran()) {
      typed = true;
      b.type_now(key::ESC);
    }
  };
  run_program_tagged(open_list, areas, 0, 2);
  EXPECT_EQ(out(), ran_for({"THREE.ZIP"}));
  EXPECT_EQ(tags(), std::vector<int>{7});
  // The highlight stays where the walk stopped instead of going back to entry 5.
  EXPECT_EQ(open_list.view.selected, 3);
}

}  // namespace
}  // namespace koram
