// The command line: options are compared without regard to case and are
// recognised by their leading characters alone, from left to right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/batch.h"

namespace koram {

struct CommandOption {
  enum Kind { set_dir, set_bbs, configure, batch } kind;
  std::string text;                  // the rest after "/DIR=" or "/BBS="
  RunMode run_mode = RUN_SORT_NAME;  // for batch
  bool all_areas = false;
  int area_index = -1;  // for one area: the number given minus 1
};

// The options an argument list asks for, in order; unknown arguments are
// left out.
std::vector<CommandOption> parse_command_line(const std::vector<std::string>& args);

// True when the first argument asks for the usage text.
bool wants_usage(const std::vector<std::string>& args);
extern const char* const USAGE_TEXT[14];

}  // namespace koram
