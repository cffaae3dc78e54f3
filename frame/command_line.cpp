#include "frame/command_line.h"

#include <cctype>
#include <climits>
#include <optional>

#include "platform/files/text.h"

namespace koram {

const char* const USAGE_TEXT[26] = {
    "\nKORAM Kornath File Area Manager",
    "\nCommand line parameters: ( case is not important ): ",
    "\n/C      Runs configuration.",
    "\n/DIR=   Directory to KONODE.DAT/KOFAREA.DAT",
    "\n/BBS=   Filename of external file areas.",
    "\n/VA     Verify sizes in all areas. (CD-ROMS will be skipped if",
    "\ndisabled in the configuration)",
    "\n/V#     Verify sizes in area # only.",
    "\n/HA     Make headers for all areas.",
    "\n/H#     Make header for area # only.",
    "\n/SAA, /SDA, /SFA  Sort Ascending, Descending, Filename, all areas.",
    "\n/SA#, /SD#, /SF#  Sort Ascending, Descending, Filename, area # only.",
    "\n/AA     Add the new files found on disk to all areas.",
    "\n/A#     Add the new files found on disk to area # only.",
    "\n--convert=PATH --areas=#  Make area #'s list from a FILES.BBS or DESCRIPT.ION.",
    "\n--merge  With --convert: add the names area #'s list does not hold yet.",
    "\n-h, --help     This text.       -V, --version  The version.",
    "\n",
    "\nExit codes: 0 done; 1 KORAM.DAT unreadable, too many areas; 2 no terminal;",
    "\n3 an area's work or a conversion not done (see koram.err); 5 old KORAM.DAT",
    "\n(run KORAM /C); 10, 13, 14 out of memory; 21, 22 KOFAREA.DAT in use,",
    "\nunreadable; 23, 24 KONODE.DAT in use, unreadable; 64 unknown option.",
    "\nKORAM_DRIVES maps DOS drives to Linux directories, for example",
    "\n  export KORAM_DRIVES='C=/srv/bbs/c;D=/mnt/cdrom'",
    "\nSee the manual page koram(1).",
    "\n",
};

namespace {

bool starts_with_nocase(std::string_view arg, std::string_view lead) {
  return arg.size() >= lead.size() && same_ignoring_case(arg.substr(0, lead.size()), lead);
}

// A standard decimal conversion: leading blanks and a sign, digits up to the
// first other character, 0 when there are none. Kept within int.
int to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(negative ? -v : v);
}

struct BatchLead {
  std::string_view lead;
  RunMode run_mode;
};
constexpr BatchLead BATCH_LEADS[] = {
    {"/SF", RUN_SORT_NAME}, {"/SA", RUN_SORT_ASCENDING}, {"/SD", RUN_SORT_DESCENDING},
    {"/V", RUN_VERIFY},     {"/H", RUN_HEADER},          {"/A", RUN_IMPORT},
};

// Whether text is a number of one or more digits, and not 0.
bool area_number(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return text.find_first_not_of('0') != std::string_view::npos;
}

// What keeps the conversion options from going together, or "".
std::string conversion_problem(const std::vector<CommandOption>& options) {
  int converts = 0;
  int areas = 0;
  bool merge = false;
  for (const CommandOption& o : options) {
    converts += o.kind == CommandOption::convert;
    areas += o.kind == CommandOption::areas;
    merge = merge || o.kind == CommandOption::merge;
  }
  if (converts == 0) {
    if (areas > 0) return "--areas= goes only with --convert=";
    if (merge) return "--merge goes only with --convert=";
    return {};
  }
  if (converts > 1) return "--convert= takes one list at a time";
  if (areas != 1) return "--convert= needs --areas= with one area number";
  return {};
}

}  // namespace

bool wants_usage(const std::vector<std::string>& args) {
  return !args.empty() && args[0].find('?') != std::string::npos;
}

CommandCheck check_command_line(const std::vector<std::string>& args) {
  CommandCheck check;
  if (wants_usage(args)) {
    check.answer = CommandCheck::usage;
    return check;
  }
  bool version = false;
  std::optional<std::string> unknown;
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      check.answer = CommandCheck::usage;
      return check;
    }
    // Only the first argument asks for the usage with "?"; behind it an
    // argument holding one is passed over, so "/VA ?" still verifies.
    if (arg.find('?') != std::string::npos) continue;
    if (arg == "-V" || arg == "--version") {
      version = true;
    } else if (!unknown && parse_command_line({arg}).empty()) {
      unknown = arg;
    }
  }
  if (version) {
    check.answer = CommandCheck::version;
  } else if (unknown) {
    check.answer = CommandCheck::unknown;
    check.unknown_argument = *unknown;
  } else {
    check.problem = conversion_problem(parse_command_line(args));
    if (!check.problem.empty()) check.answer = CommandCheck::incomplete;
  }
  return check;
}

std::vector<CommandOption> parse_command_line(const std::vector<std::string>& args) {
  std::vector<CommandOption> out;
  for (const std::string& arg : args) {
    if (starts_with_nocase(arg, "/DIR=")) {
      out.push_back({CommandOption::set_dir, arg.substr(5)});
    } else if (starts_with_nocase(arg, "/BBS=")) {
      out.push_back({CommandOption::set_bbs, arg.substr(5)});
    } else if (starts_with_nocase(arg, "--convert=") && arg.size() > 10) {
      out.push_back({CommandOption::convert, arg.substr(10)});
    } else if (starts_with_nocase(arg, "--areas=") && area_number(arg.substr(8))) {
      CommandOption opt{CommandOption::areas, {}};
      opt.area_index = to_number(arg.substr(8)) - 1;
      out.push_back(opt);
    } else if (same_ignoring_case(arg, "--merge")) {
      out.push_back({CommandOption::merge, {}});
    } else if (starts_with_nocase(arg, "/C")) {
      out.push_back({CommandOption::configure, {}});
    } else {
      for (const BatchLead& b : BATCH_LEADS) {
        if (!starts_with_nocase(arg, b.lead)) continue;
        std::string_view selector = std::string_view(arg).substr(b.lead.size());
        CommandOption opt{CommandOption::batch, {}, b.run_mode};
        if (!selector.empty() && (selector[0] == 'A' || selector[0] == 'a')) {
          opt.all_areas = true;
        } else {
          int n = to_number(selector);  // never below -INT_MAX, so n - 1 fits
          opt.area_index = n - 1;
        }
        out.push_back(opt);
        break;
      }
    }
  }
  return out;
}

}  // namespace koram
