// The command line: options are compared without regard to case and are
// recognised by their leading characters alone, from left to right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/batch.h"

namespace koram {

struct CommandOption {
  enum Kind { set_dir, set_bbs, configure, batch, convert, areas, merge } kind;
  // The rest after "/DIR=", "/BBS=" or "--convert=".
  std::string text;
  RunMode run_mode = RUN_SORT_NAME;  // for batch
  bool all_areas = false;
  int area_index = -1;  // for one area (and --areas=): the number given minus 1
};

// The options an argument list asks for, in order; unknown arguments are
// left out.
std::vector<CommandOption> parse_command_line(const std::vector<std::string>& args);

// True when the first argument asks for the usage text.
bool wants_usage(const std::vector<std::string>& args);
extern const char* const USAGE_TEXT[26];

// What the whole command line asks for before anything else is done: the
// usage text ("?" in the first argument, or an argument "-h" or "--help"),
// the version ("-V" or "--version"), or a run. An argument behind the first
// that holds a "?" is passed over, as it always was; any other argument that
// is none of these and no option is unknown and named in the answer.
// "--convert=" needs "--areas=" with one area number, and "--areas=" and
// "--merge" go only with "--convert="; a command line that breaks this is
// incomplete, with the problem in words.
struct CommandCheck {
  enum Answer { run, usage, version, unknown, incomplete } answer = run;
  std::string unknown_argument;
  std::string problem;
};
CommandCheck check_command_line(const std::vector<std::string>& args);

}  // namespace koram
