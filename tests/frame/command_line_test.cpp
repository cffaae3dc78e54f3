/*
 * Checks how arguments become actions, at three levels. parse_command_line yields the ordered
 * options, which describe flattens to one string so that a table row can hold a whole expected
 * sequence. check_command_line judges the full line before anything runs, and parse_run_options
 * gathers the long options and the first complaint about them. The last two must agree: a line
 * with a problem in its run options has to be answered as incomplete.
 */
#include "frame/command_line.h"

#include <gtest/gtest.h>

namespace koram {
namespace {

// Options are joined by single blanks in the order given, so comparing the strings checks order as
// well as content.
std::string describe(const std::vector<CommandOption>& opts) {
  std::string out;
  for (const CommandOption& o : opts) {
    if (!out.empty()) out += ' ';
    switch (o.kind) {
      case CommandOption::set_dir:
        out += "dir[" + o.text + "]";
        break;
      case CommandOption::set_bbs:
        out += "bbs[" + o.text + "]";
        break;
      case CommandOption::configure:
        out += "config";
        break;
      case CommandOption::batch:
        // With all_areas set the index is not printed, so these tests put no demand on its value.
        // Otherwise it counts from 0: /V3 shows as run4:2.
        out += "run" + std::to_string(o.run_mode) + ":" +
               (o.all_areas ? std::string("all") : std::to_string(o.area_index));
        break;
      case CommandOption::convert:
        out += "convert[" + o.text + "]";
        break;
      case CommandOption::areas:
        out += "areas:" + std::to_string(o.area_index);
        break;
      case CommandOption::merge:
        out += "merge";
        break;
      case CommandOption::run_option:
        out += "run[" + o.text + "]";
        break;
    }
  }
  return out;
}

// Slash options match by their leading letters in either case, and arguments that match nothing
// leave no trace in the result. A missing or zero number gives index -1, trailing text after the
// digits is ignored, and a number too large stops at 2147483647, which gives index 2147483646. A
// list such as --areas=1,3-5 also gives -1 here, since this parser takes only a single number;
// parse_area_list handles ranges.
TEST(CommandLine, OptionsActLeftToRightByLeadingText) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"/VA"}, "run4:all"},
      {{"/va"}, "run4:all"},
      {{"/Vanything"}, "run4:all"},
      {{"/V3"}, "run4:2"},
      {{"/V0"}, "run4:-1"},
      {{"/V"}, "run4:-1"},
      {{"/V 12x"}, "run4:11"},
      {{"/H2", "/SF2"}, "run5:1 run1:1"},
      {{"/SAA", "/sda", "/sFa"}, "run2:all run3:all run1:all"},
      {{"/SA7", "/SD-2"}, "run2:6 run3:-3"},
      {{"/X", "/S", "/SX", "hello"}, ""},
      {{"/C", "/VA"}, "config run4:all"},
      {{"/config"}, "config"},
      {{"/dir=c:\\bbs", "/BBS=ext.bbs"}, "dir[c:\\bbs] bbs[ext.bbs]"},
      {{"/VA", "/DIR=d:\\other"}, "run4:all dir[d:\\other]"},
      {{"/V99999999999999999999"}, "run4:2147483646"},
      {{"/AA", "/a3", "/A"}, "run7:all run7:2 run7:-1"},
      {{"--convert=C:\\FILES\\FILES.BBS", "--areas=12", "--merge"},
       "convert[C:\\FILES\\FILES.BBS] areas:11 merge"},
      {{"--CONVERT=/srv/x/DESCRIPT.ION", "--Areas=007", "--MERGE"},
       "convert[/srv/x/DESCRIPT.ION] areas:6 merge"},
      {{"--convert=", "--merged"}, ""},
      {{"--areas=0", "--areas=1,3-5"}, "areas:-1 areas:-1"},
      {{"--json", "--EXPORT=html", "--jsonx", "--zip=1", "--output"},
       "run[--json] run[--EXPORT=html]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parse_command_line(c.args)), c.expected)
        << "args: " << (c.args.empty() ? "" : c.args[0]);
  }
}

// A question mark anywhere in the first argument is enough, as in x?y; in a later place it has no
// effect, and an empty line does not ask for usage.
TEST(CommandLine, OnlyTheFirstArgumentAsksForUsage) {
  EXPECT_TRUE(wants_usage({"?"}));
  EXPECT_TRUE(wants_usage({"/?"}));
  EXPECT_TRUE(wants_usage({"x?y", "/VA"}));
  EXPECT_FALSE(wants_usage({"/VA", "?"}));
  EXPECT_FALSE(wants_usage({}));
}

// Usage outranks version, and both outrank an unknown argument, wherever they stand on the line.
// Dash options are matched with their case, so -V is the version but -v is unknown. When several
// arguments are unknown the first is reported: /X, not hello. A later argument with a question
// mark is let through.
TEST(CommandLine, WholeLineIsCheckedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    CommandCheck::Answer answer;
    std::string unknown;
  } cases[] = {
      {{}, CommandCheck::run, ""},
      {{"/VA", "/dir=c:\\bbs", "/BBS=x", "/C", "/sfa", "/H2", "/A3"}, CommandCheck::run, ""},
      {{"x?y", "/X"}, CommandCheck::usage, ""},
      {{"/VA", "?"}, CommandCheck::run, ""},
      {{"/VA", "-h"}, CommandCheck::usage, ""},
      {{"--help"}, CommandCheck::usage, ""},
      {{"/X", "--help", "-V"}, CommandCheck::usage, ""},
      {{"-V"}, CommandCheck::version, ""},
      {{"/VA", "--version", "/X"}, CommandCheck::version, ""},
      {{"/VA", "/X", "hello"}, CommandCheck::unknown, "/X"},
      {{"/S"}, CommandCheck::unknown, "/S"},
      {{"/SX"}, CommandCheck::unknown, "/SX"},
      {{"-v"}, CommandCheck::unknown, "-v"},
      {{"--HELP"}, CommandCheck::unknown, "--HELP"},
      {{""}, CommandCheck::unknown, ""},
      {{"/VA", "x?y", "/H2"}, CommandCheck::run, ""},
  };
  for (const Case& c : cases) {
    const CommandCheck check = check_command_line(c.args);
    // The first row has no arguments, so indexing without this test would read past an empty
    // vector.
    const std::string first = c.args.empty() ? "" : c.args[0];
    // An empty argument is unknown and is reported as an empty string, just like no unknown
    // argument at all; only the answer tells the two apart.
    EXPECT_EQ(check.answer, c.answer) << "args from " << first;
    EXPECT_EQ(check.unknown_argument, c.unknown) << "args from " << first;
  }
}

// The result is sorted and free of duplicates: 7,2,2-3,7 becomes 2, 3, 7. Numbers stay counted
// from 1, unlike area_index.
TEST(CommandLine, AreaListsNameNumbersAndRanges) {
  using List = std::optional<std::vector<int>>;
  EXPECT_EQ(parse_area_list("1,3-5"), List(std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(parse_area_list("7,2,2-3,7"), List(std::vector<int>{2, 3, 7}));
  EXPECT_EQ(parse_area_list("12"), List(std::vector<int>{12}));
  // One bad part refuses the whole list; nothing is skipped or clamped. 1-999999999 is well formed
  // but still refused, so a range cannot expand into a huge vector.
  for (const char* bad : {"", "x", "5-3", "0", "1,", ",1", "1--2", "-3", "3-", "1 2", "0-2",
                          "99999999999999999999", "1-999999999"}) {
    EXPECT_EQ(parse_area_list(bad), std::nullopt) << bad;
  }
}

TEST(CommandLine, RunOptionsStandAnywhereAndTheirValuesAreChecked) {
  // /VA in the middle is passed over, the format is lowered to json, and the two --areas= options
  // add up: 3-4 and 1 give 1, 3, 4.
  const RunOptions r = parse_run_options(
      {"--areas=3-4", "/VA", "--export=JSON", "--output=-", "--since=2026-02-28", "--areas=1"});
  EXPECT_EQ(r.problem, "");
  EXPECT_EQ(r.export_format, "json");
  EXPECT_EQ(r.output, "-");
  EXPECT_EQ(r.areas, std::vector<int>({1, 3, 4}));
  EXPECT_TRUE(r.command());
  // Options that only adjust a run such as /A1 do not make a command of their own.
  EXPECT_FALSE(parse_run_options({"--keep-days=3", "/A1", "--skip-duplicates"}).command());

  // An empty problem means the line is accepted. The two February dates differ only in the year:
  // 2024 is a leap year and 2025 is not, so the day is checked against the calendar and not just
  // its form.
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--areas=5-3", "--check"}, "--areas=5-3: give area numbers and ranges such as 1,3-5"},
      {{"--export=pdf", "--output=x"},
       "--export=pdf: the format is allfiles, newfiles, json or html"},
      {{"--export=newfiles", "--output=x", "--since=2025-02-29"},
       "--since=2025-02-29: give a number of days or a date YYYY-MM-DD"},
      {{"--export=newfiles", "--output=x", "--since=2024-02-29", "--zip"}, ""},
      {{"--export=allfiles"}, "--export= needs --output="},
      {{"--output=x"}, "--output= goes only with --export="},
      {{"--export=json", "--output=x", "--zip"},
       "--zip goes only with --export=allfiles or --export=newfiles"},
      {{"--export=allfiles", "--output=-", "--zip"}, "--zip cannot go with --output=-"},
      {{"--export=html", "--output=-"},
       "--export=html writes a directory; --output=- cannot take it"},
      {{"--areas=2", "/VA"}, "--areas= goes only with --convert=, --export=, --check or --history"},
      {{"--json", "/VA"}, "--json goes only with --dupes, --check or --history"},
      {{"--json", "--check", "--dupes"},
       "--json makes one document: give one of --dupes, --check, --history"},
      {{"--cdrom", "/HA"}, "--cdrom goes only with --index, --dupes or --check"},
      {{"--skip-duplicates", "/V1"}, "--skip-duplicates goes only with /A# or /AA"},
      {{"--test-uploads=scan +f", "/AA"}, ""},
      {{"--keep-bytes=1e9"}, "--keep-bytes=1e9: give a whole number"},
      {{"--restore="}, "--restore=: give the id that --history shows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_run_options(c.args).problem, c.problem) << c.args[0];
    // The same line goes through the full check, so a new rule in parse_run_options must also stop
    // the program from running.
    const CommandCheck check = check_command_line(c.args);
    EXPECT_EQ(check.answer, c.problem.empty() ? CommandCheck::run : CommandCheck::incomplete)
        << c.args[0];
  }
}

// Because each piece brings its own leading line feed, the pieces join without separators; only
// the last also ends with one.
TEST(CommandLine, UsageTextLinesEachStartWithALineFeed) {
  std::string all;
  for (const char* line : USAGE_TEXT) {
    EXPECT_EQ(line[0], '\n');
    all += line;
  }
  // The lengths 32 and 31 count the line feeds in the expected strings, so they must change
  // together with the text.
  EXPECT_EQ(all.substr(0, 32), "\nKORAM Kornath File Area Manager");
  EXPECT_NE(all.find("\n/V#     Verify sizes in area # only.\n"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 31), "\nSee the manual page koram(1).\n");
}

}  // namespace
}  // namespace koram
