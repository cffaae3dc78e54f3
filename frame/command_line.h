// The command line: options are compared without regard to case and are
// recognised by their leading characters alone, from left to right.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/batch.h"

namespace koram {

struct CommandOption {
  // run_option: one of the newer options that apply to the whole run
  // (RunOptions), whatever its place on the line.
  enum Kind { set_dir, set_bbs, configure, batch, convert, areas, merge, run_option } kind;
  // The rest after "/DIR=", "/BBS=", "--convert=" or "--areas="; the whole
  // argument for a run option.
  std::string text;
  RunMode run_mode = RUN_SORT_NAME;  // for batch
  bool all_areas = false;
  int area_index = -1;  // for one area (and --areas= of one number): the number given minus 1
};

// The newer options. They may stand anywhere on the command line, before or
// after the batch options, and apply to the whole run; the commands among
// them run after the batch options, in the order index, duplicates, check,
// export, history, restore.
struct RunOptions {
  // --export=FORMAT: "allfiles", "newfiles", "json" or "html"; "" for none.
  std::string export_format;
  std::string output;      // --output=PATH ("-" for standard output)
  std::string since;       // --since=WHEN as given: days, or YYYY-MM-DD
  std::string url_prefix;  // --url-prefix=URL
  bool zip = false;        // --zip
  // --areas=LIST: the area numbers named, ascending, each once; empty when
  // the option is not given.
  std::vector<int> areas;
  bool index = false;                   // --index
  bool cdrom = false;                   // --cdrom
  bool dupes = false;                   // --dupes
  bool check = false;                   // --check
  bool json = false;                    // --json
  bool skip_duplicates = false;         // --skip-duplicates
  std::string test_uploads;             // --test-uploads=COMMAND
  bool history = false;                 // --history
  std::string restore;                  // --restore=ID
  std::optional<long long> keep_days;   // --keep-days=N
  std::optional<long long> keep_bytes;  // --keep-bytes=N
  // The first bad value or combination, in words; "" when there is none.
  std::string problem;
  bool bad_value = false;  // the problem is a value rather than a combination

  // Whether one of the commands among them is asked for (they run without
  // a terminal, like the batch options).
  bool command() const;
};

// The run options of an argument list, every value checked.
RunOptions parse_run_options(const std::vector<std::string>& args);

// The area numbers of an area list such as "1,3-5", ascending and each once;
// nullopt when it is not one (empty parts, "5-3", a 0, anything but digits,
// commas and hyphens).
std::optional<std::vector<int>> parse_area_list(std::string_view text);

// The options an argument list asks for, in order; unknown arguments are
// left out.
std::vector<CommandOption> parse_command_line(const std::vector<std::string>& args);

// True when the first argument asks for the usage text.
bool wants_usage(const std::vector<std::string>& args);
constexpr int USAGE_LINES = 37;
extern const char* const USAGE_TEXT[USAGE_LINES];

// What the whole command line asks for before anything else is done: the
// usage text ("?" in the first argument, or an argument "-h" or "--help"),
// the version ("-V" or "--version"), or a run. An argument behind the first
// that holds a "?" is passed over, as it always was; any other argument that
// is none of these and no option is unknown and named in the answer.
// "--convert=" needs "--areas=" with one area number, "--merge" goes only
// with "--convert=", and the run options' values and combinations are
// checked (RunOptions::problem); a command line that breaks this is
// incomplete, with the problem in words.
struct CommandCheck {
  enum Answer { run, usage, version, unknown, incomplete } answer = run;
  std::string unknown_argument;
  std::string problem;
};
CommandCheck check_command_line(const std::vector<std::string>& args);

}  // namespace koram
