#include "frame/command_line.h"

#include <gtest/gtest.h>

namespace koram {
namespace {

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
    }
  }
  return out;
}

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
      {{"--convert=", "--areas=", "--areas=0", "--areas=1x", "--areas=-1", "--merged"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parse_command_line(c.args)), c.expected)
        << "args: " << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(CommandLine, OnlyTheFirstArgumentAsksForUsage) {
  EXPECT_TRUE(wants_usage({"?"}));
  EXPECT_TRUE(wants_usage({"/?"}));
  EXPECT_TRUE(wants_usage({"x?y", "/VA"}));
  EXPECT_FALSE(wants_usage({"/VA", "?"}));
  EXPECT_FALSE(wants_usage({}));
}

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
    const std::string first = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(check.answer, c.answer) << "args from " << first;
    EXPECT_EQ(check.unknown_argument, c.unknown) << "args from " << first;
  }
}

TEST(CommandLine, UsageTextLinesEachStartWithALineFeed) {
  std::string all;
  for (const char* line : USAGE_TEXT) {
    EXPECT_EQ(line[0], '\n');
    all += line;
  }
  EXPECT_EQ(all.substr(0, 32), "\nKORAM Kornath File Area Manager");
  EXPECT_NE(all.find("\n/V#     Verify sizes in area # only.\n"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 31), "\nSee the manual page koram(1).\n");
}

}  // namespace
}  // namespace koram
