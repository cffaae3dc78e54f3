/*
 * Turns the argument list into two results: an ordered list of options from parse_command_line,
 * and one RunOptions for the whole run from parse_run_options. Both walk the same arguments and
 * recognise the newer names through run_option, so an option is known to both or to neither.
 * check_command_line is the gate before a run: it settles usage, version and unknown arguments
 * first, then looks at values, and last at combinations. Nothing is kept between calls; a helper
 * that needs the other view of the line parses the arguments again.
 */
#include "frame/command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

#include "platform/files/text.h"

namespace koram {

// The array's size is USAGE_LINES from the header, so a line added or taken out here must change
// that number too. Too many strings do not compile, while too few leave null pointers at the end.
// Each string starts with its line break instead of ending with one, which is why the last one is
// a bare "\n".
const char* const USAGE_TEXT[USAGE_LINES] = {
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
    "\n  --skip-duplicates  With /AA, /A#: leave out files already in an area.",
    "\n  --test-uploads='COMMAND +f'  With /AA, /A#: add only files it passes.",
    "\n--convert=PATH --areas=#  Make area #'s list from a FILES.BBS or DESCRIPT.ION.",
    "\n--merge  With --convert: add the names area #'s list does not hold yet.",
    "\n--export=allfiles|newfiles|json|html --output=PATH  Lists for callers;",
    "\n  --areas=1,3-5  --since=DAYS|YYYY-MM-DD  --zip  --url-prefix=URL",
    "\n--index [--cdrom]  Bring the content index koram.db up to date.",
    "\n--dupes [--json]   Files with the same content in more than one place.",
    "\n--check [--json] [--areas=LIST] Report list and disk problems; change nothing.",
    "\n--history [--json] [--areas=LIST]  What is kept of replaced lists and deleted",
    "\n  files.  --restore=ID  Bring one back.  --keep-days=N --keep-bytes=N  Keep",
    "\n  that long, that much (30 days and 1 GB until changed).",
    "\n-h, --help     This text.       -V, --version  The version.",
    "\n",
    "\nExit codes: 0 done; 1 KORAM.DAT unreadable, too many areas; 2 no terminal;",
    "\n3 an area's work, a conversion, an export or a restore not done (see",
    "\nkoram.err); 4 --check found problems; 5 old KORAM.DAT (run KORAM /C);",
    "\n10, 13, 14 out of memory; 21, 22 KOFAREA.DAT in use, unreadable; 23, 24",
    "\nKONODE.DAT in use, unreadable; 64 unknown option or bad option value.",
    "\nKORAM_DRIVES maps DOS drives to Linux directories, for example",
    "\n  export KORAM_DRIVES='C=/srv/bbs/c;D=/mnt/cdrom'",
    "\nSee the manual page koram(1).",
    "\n",
};

namespace {

bool starts_with_nocase(std::string_view arg, std::string_view lead) {
  // The length is compared first, so an argument shorter than the lead is no match: "--areas" does
  // not start with "--areas=".
  return arg.size() >= lead.size() && same_ignoring_case(arg.substr(0, lead.size()), lead);
}

// A standard decimal conversion: leading blanks and a sign, digits up to the
// first other character, 0 when there are none. Kept within int.
int to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  // The index steps past the sign whether it is a plus or a minus; only the minus is remembered.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    v = v * 10 + (s[i] - '0');
    // Holding v at INT_MAX after each digit keeps the next multiplication far inside long long,
    // however many digits follow. The lowest answer is therefore -INT_MAX, which still fits an int
    // when 1 is taken from it.
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(negative ? -v : v);
}

struct BatchLead {
  std::string_view lead;
  RunMode run_mode;
};
// No lead here is the beginning of another, so the order of the rows does not decide which one
// matches. A new lead that begins like an old one, such as "/SAX" beside "/SA", would have to
// stand before it.
constexpr BatchLead BATCH_LEADS[] = {
    {"/SF", RUN_SORT_NAME}, {"/SA", RUN_SORT_ASCENDING}, {"/SD", RUN_SORT_DESCENDING},
    {"/V", RUN_VERIFY},     {"/H", RUN_HEADER},          {"/A", RUN_IMPORT},
};

// Whether text is a number of one or more digits, and not 0.
bool area_number(std::string_view text) {
  // Leading zeros are allowed, so "007" is area 7, while "000" is refused by the second test. The
  // size is not limited here; to_number brings a huge number down to INT_MAX.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return text.find_first_not_of('0') != std::string_view::npos;
}

// What keeps the conversion options from going together, or "".
std::string conversion_problem(const std::vector<CommandOption>& options) {
  // Works on the parsed options, not on RunOptions, because only CommandOption tells --convert=
  // and --merge apart from the rest.
  int converts = 0;
  int area_lists = 0;
  const CommandOption* areas = nullptr;
  bool merge = false;
  for (const CommandOption& o : options) {
    converts += o.kind == CommandOption::convert;
    if (o.kind == CommandOption::areas) {
      // Points into the caller's vector, which is not changed while this runs.
      areas = &o;
      ++area_lists;
    }
    merge = merge || o.kind == CommandOption::merge;
  }
  if (converts == 0) {
    if (merge) return "--merge goes only with --convert=";
    return {};
  }
  if (converts > 1) return "--convert= takes one list at a time";
  // The count is tested first, so areas is not null when it is followed. "--areas=3" has
  // area_index 2 and passes; "--areas=1,3" is a good list for other options but keeps area_index
  // -1 and is refused here.
  if (area_lists != 1 || areas->area_index < 0)
    return "--convert= needs --areas= with one area number";
  return {};
}

// The newer options, by their names; value says whether "=" and a value
// follow.
struct RunOptionName {
  std::string_view name;
  bool value;
};
// Names are written in lower case and without "=". A row added here also needs its branch in
// parse_run_options, where a name without a branch of its own falls through to the flags.
constexpr RunOptionName RUN_OPTION_NAMES[] = {
    {"--export", true},
    {"--output", true},
    {"--since", true},
    {"--url-prefix", true},
    {"--zip", false},
    {"--index", false},
    {"--cdrom", false},
    {"--dupes", false},
    {"--check", false},
    {"--json", false},
    {"--skip-duplicates", false},
    {"--test-uploads", true},
    {"--history", false},
    {"--restore", true},
    {"--keep-days", true},
    {"--keep-bytes", true},
};

// The run option an argument is, with its value; nullopt when it is none.
struct NamedValue {
  // Views the name in RUN_OPTION_NAMES, not the argument, so it outlives the argument and has the
  // table's lower-case spelling; callers can compare it with ==. The value is a copy.
  std::string_view name;
  std::string value;
};
std::optional<NamedValue> run_option(std::string_view arg) {
  // The lead alone is not enough: what follows must be "=" for an option with a value and nothing
  // for one without. "--zipped" and "--export" are thus no options, while "--export=" is one with
  // an empty value, which parse_run_options then refuses.
  for (const RunOptionName& o : RUN_OPTION_NAMES) {
    if (!starts_with_nocase(arg, o.name)) continue;
    const std::string_view rest = arg.substr(o.name.size());
    if (o.value && !rest.empty() && rest[0] == '=')
      return NamedValue{o.name, std::string(rest.substr(1))};
    if (!o.value && rest.empty()) return NamedValue{o.name, {}};
  }
  return std::nullopt;
}

// A whole number of digits alone, within long long; nullopt otherwise.
std::optional<long long> plain_number(std::string_view text) {
  // Eighteen digits are at most 999999999999999999, which fits long long, so the loop below needs
  // no overflow test. Leading zeros count towards the eighteen.
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  long long v = 0;
  for (const char c : text) v = v * 10 + (c - '0');
  return v;
}

// Whether text is a number of days or a date YYYY-MM-DD that the calendar
// has.
bool since_value(std::string_view text) {
  // Digits alone are taken as days, so "20240131" is a count of days and not a date without its
  // hyphens.
  if (plain_number(text)) return true;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const auto y = plain_number(text.substr(0, 4));
  const auto m = plain_number(text.substr(5, 2));
  const auto d = plain_number(text.substr(8, 2));
  // The month is held to 1 to 12 before it indexes DAYS below.
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return false;
  // February has 29 here, and the 29th is refused separately outside leap years: 2024-02-29 and
  // 2000-02-29 pass, 2023-02-29 and 1900-02-29 do not.
  static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  return *d <= DAYS[*m - 1] && !(*m == 2 && *d == 29 && !leap);
}

bool has_batch(const std::vector<std::string>& args, RunMode mode) {
  // Parses the line again, since RunOptions does not record the batch options.
  for (const CommandOption& o : parse_command_line(args)) {
    if (o.kind == CommandOption::batch && o.run_mode == mode) return true;
  }
  return false;
}

// What keeps the run options' combinations from working, or "".
std::string combination_problem(const RunOptions& r, const std::vector<std::string>& args) {
  // Runs only when every value was good. An empty value is a bad one for these options, so an
  // empty string here means the option was not given. The first broken rule is the one reported,
  // so the order of the tests decides the message.
  const bool exporting = !r.export_format.empty();
  if (exporting && r.output.empty()) return "--export= needs --output=";
  if (!exporting) {
    if (!r.output.empty()) return "--output= goes only with --export=";
    if (!r.since.empty()) return "--since= goes only with --export=";
    if (!r.url_prefix.empty()) return "--url-prefix= goes only with --export=html";
    if (r.zip) return "--zip goes only with --export=allfiles or --export=newfiles";
  }
  if (exporting && !r.url_prefix.empty() && r.export_format != "html")
    return "--url-prefix= goes only with --export=html";
  // A --zip without any export was answered above, so only the json and html formats are caught
  // here.
  if (r.zip && r.export_format != "allfiles" && r.export_format != "newfiles")
    return "--zip goes only with --export=allfiles or --export=newfiles";
  if (r.zip && r.output == "-") return "--zip cannot go with --output=-";
  if (r.export_format == "html" && r.output == "-")
    return "--export=html writes a directory; --output=- cannot take it";
  // RunOptions has no field for --convert=, so it is looked for among the parsed options.
  bool converting = false;
  for (const CommandOption& o : parse_command_line(args))
    converting = converting || o.kind == CommandOption::convert;
  if (!r.areas.empty() && !converting && !exporting && !r.check && !r.history)
    return "--areas= goes only with --convert=, --export=, --check or --history";
  // Each flag counts as 1, so the sum is the number of JSON documents asked for; --json needs
  // exactly one.
  const int documents = r.dupes + r.check + r.history;
  if (r.json && documents == 0) return "--json goes only with --dupes, --check or --history";
  if (r.json && documents > 1)
    return "--json makes one document: give one of --dupes, --check, --history";
  if (r.json && exporting && r.output == "-")
    return "--json and --output=- cannot both write to standard output";
  if (r.cdrom && !r.index && !r.dupes && !r.check)
    return "--cdrom goes only with --index, --dupes or --check";
  // When both options are given without an import, --skip-duplicates is the one named.
  if ((r.skip_duplicates || !r.test_uploads.empty()) && !has_batch(args, RUN_IMPORT))
    return r.skip_duplicates ? "--skip-duplicates goes only with /A# or /AA"
                             : "--test-uploads= goes only with /A# or /AA";
  return {};
}

}  // namespace

bool wants_usage(const std::vector<std::string>& args) {
  // The "?" may stand anywhere in the first argument, so "/?" and "-?" both ask for the usage.
  return !args.empty() && args[0].find('?') != std::string::npos;
}

CommandCheck check_command_line(const std::vector<std::string>& args) {
  CommandCheck check;
  // Comes before the loop, so a "?" in the first argument wins over everything behind it.
  if (wants_usage(args)) {
    check.answer = CommandCheck::usage;
    return check;
  }
  bool version = false;
  std::optional<std::string> unknown;
  for (const std::string& arg : args) {
    // Compared with case, unlike the other options. Help returns at once and so wins over a
    // version request or an unknown argument before it: "--bogus --help" shows the usage.
    if (arg == "-h" || arg == "--help") {
      check.answer = CommandCheck::usage;
      return check;
    }
    // Only the first argument asks for the usage with "?"; behind it an
    // argument holding one is passed over, so "/VA ?" still verifies.
    if (arg.find('?') != std::string::npos) continue;
    if (arg == "-V" || arg == "--version") {
      // Only noted, because a later --help still goes first.
      version = true;
    } else if (!unknown && parse_command_line({arg}).empty()) {
      // Each argument is parsed alone, and an empty answer means no option matched. Only the first
      // such argument is kept for the message.
      unknown = arg;
    }
  }
  if (version) {
    check.answer = CommandCheck::version;
  } else if (unknown) {
    check.answer = CommandCheck::unknown;
    check.unknown_argument = *unknown;
  } else {
    // A bad value is named before a combination that it spoils.
    const RunOptions run = parse_run_options(args);
    check.problem = run.problem;
    const std::string conversion = conversion_problem(parse_command_line(args));
    // A conversion problem replaces a combination problem but not a bad value: with "--convert=F
    // --areas=x" the message is about "x", not about the missing area number.
    if (!conversion.empty() && !run.bad_value) check.problem = conversion;
    if (!check.problem.empty()) check.answer = CommandCheck::incomplete;
  }
  return check;
}

// An argument gives at most one option, and one that matches nothing adds nothing;
// check_command_line relies on that to find unknown arguments.
std::vector<CommandOption> parse_command_line(const std::vector<std::string>& args) {
  std::vector<CommandOption> out;
  for (const std::string& arg : args) {
    if (starts_with_nocase(arg, "/DIR=")) {
      out.push_back({CommandOption::set_dir, arg.substr(5)});
    } else if (starts_with_nocase(arg, "/BBS=")) {
      // The length test asks for at least one character of path, so a bare "--convert=" is no
      // option and is reported as unknown.
      out.push_back({CommandOption::set_bbs, arg.substr(5)});
    } else if (starts_with_nocase(arg, "--convert=") && arg.size() > 10) {
      out.push_back({CommandOption::convert, arg.substr(10)});
    } else if (starts_with_nocase(arg, "--areas=")) {
      // Its value is checked with the run options.
      CommandOption opt{CommandOption::areas, arg.substr(8)};
      // A list or range leaves area_index at -1, which is how conversion_problem knows that not
      // exactly one area was named.
      if (area_number(opt.text)) opt.area_index = to_number(opt.text) - 1;
      out.push_back(opt);
    } else if (run_option(arg)) {
      // Keeps the argument whole; its name and value are taken apart again by parse_run_options.
      out.push_back({CommandOption::run_option, arg});
    } else if (same_ignoring_case(arg, "--merge")) {
      out.push_back({CommandOption::merge, {}});
    } else if (starts_with_nocase(arg, "/C")) {
      out.push_back({CommandOption::configure, {}});
    } else {
      for (const BatchLead& b : BATCH_LEADS) {
        if (!starts_with_nocase(arg, b.lead)) continue;
        std::string_view selector = std::string_view(arg).substr(b.lead.size());
        CommandOption opt{CommandOption::batch, {}, b.run_mode};
        // Only the first character after the lead is looked at, so "/VA" takes all areas.
        // Otherwise the number counts from 1 and is stored from 0: "/V12" gives index 11, while
        // "/V" without a number gives -1.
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

std::optional<std::vector<int>> parse_area_list(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    // Without a further comma the part runs to the end of the text. After a trailing comma, as in
    // "1,", start equals the size and the part is empty, which plain_number refuses.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = text.substr(start, comma - start);
    const std::size_t dash = part.find('-');
    const auto first = plain_number(part.substr(0, dash));
    // A part without a hyphen is a range of one number: in "1,3-5" the parts give 1 to 1 and 3 to
    // 5. A second hyphen ends up in the text for last and is refused there, as in "1-2-3".
    const auto last = dash == std::string_view::npos ? first : plain_number(part.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first || *last > INT_MAX) return std::nullopt;
    // A range wider than any area table could be is refused rather than
    // spelled out number by number.
    if (*last - *first > 100000) return std::nullopt;
    for (long long n = *first; n <= *last; ++n) numbers.push_back(static_cast<int>(n));
    if (comma == text.size()) break;
    start = comma + 1;
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

bool RunOptions::command() const {
  // Options that only adjust a command, such as --zip or --cdrom, do not count, and neither do
  // --keep-days= and --keep-bytes=.
  return !export_format.empty() || index || dupes || check || history || !restore.empty();
}

RunOptions parse_run_options(const std::vector<std::string>& args) {
  RunOptions r;
  // Keeps the first message only, but parsing goes on. Bad values may still be stored in their
  // fields, so callers must look at problem before they use the rest.
  auto bad = [&r](std::string_view arg, std::string_view why) {
    if (r.problem.empty()) r.problem = std::string(arg) + ": " + std::string(why);
    r.bad_value = true;
  };
  for (const std::string& arg : args) {
    // Handled apart because --areas= is not in RUN_OPTION_NAMES. Several of them add up, while for
    // the other options with a value the last good one stands.
    if (starts_with_nocase(arg, "--areas=")) {
      const auto list = parse_area_list(std::string_view(arg).substr(8));
      if (!list) {
        bad(arg, "give area numbers and ranges such as 1,3-5");
      } else {
        r.areas.insert(r.areas.end(), list->begin(), list->end());
      }
      continue;
    }
    const auto o = run_option(arg);
    if (!o) continue;
    const std::string& v = o->value;
    if (o->name == "--export") {
      std::string format = v;
      // The cast keeps bytes above 127 from reaching tolower as negative numbers.
      for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (format == "allfiles" || format == "newfiles" || format == "json" || format == "html") {
        r.export_format = format;
      } else {
        bad(arg, "the format is allfiles, newfiles, json or html");
      }
    } else if (o->name == "--output") {
      if (v.empty()) bad(arg, "give a path, or - for standard output");
      r.output = v;
    } else if (o->name == "--since") {
      if (!since_value(v)) bad(arg, "give a number of days or a date YYYY-MM-DD");
      r.since = v;
    } else if (o->name == "--url-prefix") {
      if (v.empty()) bad(arg, "give the address the areas' files are served under");
      r.url_prefix = v;
    } else if (o->name == "--test-uploads") {
      if (v.empty()) bad(arg, "give the command to run, with +f for the file");
      r.test_uploads = v;
    } else if (o->name == "--restore") {
      if (v.empty()) bad(arg, "give the id that --history shows");
      r.restore = v;
    } else if (o->name == "--keep-days" || o->name == "--keep-bytes") {
      // A bad number is stored as 0, which looks like a given value; only problem and bad_value
      // tell the two apart.
      const auto n = plain_number(v);
      if (!n) bad(arg, "give a whole number");
      (o->name == "--keep-days" ? r.keep_days : r.keep_bytes) = n.value_or(0);
    } else {
      // Picks the field to set by name. The last branch takes whatever is left, so a new flag
      // without its own line here would switch on history.
      bool& flag = o->name == "--zip"               ? r.zip
                   : o->name == "--index"           ? r.index
                   : o->name == "--cdrom"           ? r.cdrom
                   : o->name == "--dupes"           ? r.dupes
                   : o->name == "--check"           ? r.check
                   : o->name == "--json"            ? r.json
                   : o->name == "--skip-duplicates" ? r.skip_duplicates
                                                    : r.history;
      flag = true;
    }
  }
  // Each list is already sorted, but several joined ones need not be: "--areas=5 --areas=1,5"
  // becomes 1, 5.
  std::sort(r.areas.begin(), r.areas.end());
  r.areas.erase(std::unique(r.areas.begin(), r.areas.end()), r.areas.end());
  if (r.problem.empty()) r.problem = combination_problem(r, args);
  return r;
}

}  // namespace koram
