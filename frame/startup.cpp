#include "frame/startup.h"

#include <cstdio>
#include <optional>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "dialog/messages.h"
#include "dialog/report.h"
#include "frame/batch.h"
#include "frame/check.h"
#include "frame/command_line.h"
#include "frame/convert_list.h"
#include "frame/finish.h"
#include "frame/history_commands.h"
#include "frame/import_checks.h"
#include "frame/index_commands.h"
#include "frame/lists_for_callers.h"
#include "frame/main_loop.h"
#include "frame/run_history.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/file_keeper.h"
#include "platform/machine/sys_info.h"
#include "platform/programs/archive.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"
#include "program_info.h"
#include "screen/config_menu.h"

namespace koram {

namespace {

// Exit codes of the start-up itself.
constexpr int EXIT_CONFIG_FILE = 1;
constexpr int EXIT_NO_TERMINAL = 2;
constexpr int EXIT_CONFIG_CONVERSION = 5;
// An argument that is no option (as sysexits.h's EX_USAGE).
constexpr int EXIT_UNKNOWN_ARGUMENT = 64;
// A BBS directory on a drive that cannot be reached: the code the area
// table's read of KONODE.DAT ends with when the file is not there.
constexpr int EXIT_BBS_DRIVE = 24;

void print_usage(std::FILE* to) {
  for (const char* line : USAGE_TEXT) std::fputs(line, to);
  std::fflush(to);
}

// The usage text, the version, or an unknown argument: answered from the
// command line alone, before any file is looked at. Nothing for a run.
std::optional<int> answer_command_line(const std::vector<std::string>& args) {
  const CommandCheck check = check_command_line(args);
  switch (check.answer) {
    case CommandCheck::run:
      return std::nullopt;
    case CommandCheck::usage:
      print_usage(stdout);
      return 0;
    case CommandCheck::version:
      std::fputs("KORAM " KORAM_VERSION "\n", stdout);
      std::fflush(stdout);
      return 0;
    case CommandCheck::incomplete:
      std::fprintf(stderr, "KORAM: %s\n", check.problem.c_str());
      print_usage(stderr);
      return EXIT_UNKNOWN_ARGUMENT;
    case CommandCheck::unknown:
      break;
  }
  std::fprintf(stderr, "KORAM: unknown argument \"%s\"\n", check.unknown_argument.c_str());
  print_usage(stderr);
  return EXIT_UNKNOWN_ARGUMENT;
}

// Takes the terminal for the screens; false with the reason when there is
// none.
bool open_terminal(std::string& why) { return console_started() || console_start_terminal(&why); }

// The screens need a terminal; a run without one ends with a clear message
// rather than waiting for keys that can never come. False when there is none.
bool start_terminal() {
  std::string why;
  if (open_terminal(why)) return true;
  std::fprintf(stderr,
               "KORAM: its screens need a terminal (%s).\n"
               "Batch options (/VA, /HA, /SFA ...) run without a terminal.\n",
               why.c_str());
  return false;
}

// Nothing at all of the name KORAM.DAT: the first run, which writes it.
bool first_run() { return !file_exists(CONFIG_FILE_NAME) && !directory_exists(CONFIG_FILE_NAME); }

// Whether the command line asks for a run that needs no one at the screen:
// a batch option or a conversion.
bool unattended(const std::vector<CommandOption>& options) {
  std::vector<std::string> run_args;
  for (const CommandOption& o : options) {
    if (o.kind == CommandOption::run_option) run_args.push_back(o.text);
  }
  if (parse_run_options(run_args).command()) return true;
  for (const CommandOption& o : options) {
    if (o.kind == CommandOption::batch || o.kind == CommandOption::convert) return true;
  }
  return false;
}

// Whether the run may replace or delete a file: a screen session, a batch
// option, a conversion, /C or a restore.
bool run_writes(const std::vector<std::string>& args) {
  if (!parse_run_options(args).restore.empty()) return true;
  const std::vector<CommandOption> options = parse_command_line(args);
  for (const CommandOption& o : options) {
    if (o.kind == CommandOption::batch || o.kind == CommandOption::convert ||
        o.kind == CommandOption::configure)
      return true;
  }
  return !unattended(options);
}

// A batch run needs the terminal only when /C asks for the configuration
// menu.
bool needs_screen(const std::vector<CommandOption>& options) {
  for (const CommandOption& o : options) {
    if (o.kind == CommandOption::configure) return true;
  }
  return !unattended(options);
}

// An unattended run (cron) where there are no settings: nothing is written,
// and the directory looked in is named, so a job started in the wrong
// directory is seen at once.
int no_settings_here() {
  std::fprintf(stderr,
               "KORAM: no KORAM.DAT in %s; nothing done.\n"
               "Start koram /C in a terminal there first, or run from the BBS's KORAM "
               "directory.\n",
               current_directory().c_str());
  return EXIT_CONFIG_FILE;
}

// One batch option over its area or over all areas. Answers 0, or the exit
// code when the area table cannot be read.
int run_batch_option(Workspace& work, const CommandOption& o, const RunOptions& run,
                     BatchReporter& reporter) {
  AreaTable& areas = work.areas;
  if (const int code = load_area_table(areas, true)) return code;
  // The import looks each new file up in the content index and tests it.
  ImportChecks checks(work, {run.skip_duplicates, run.test_uploads}, reporter);
  run_batch_job(work, o.run_mode, o.all_areas, o.area_index, reporter,
                o.run_mode == RUN_IMPORT ? &checks : nullptr);
  areas.free();
  return 0;
}

// The newer commands of a run, in their order; answers 0, or the exit code
// that ends the run at once.
int run_commands(Workspace& work, const RunOptions& run, BatchReporter& reporter) {
  if (run.json || (!run.export_format.empty() && run.output == "-"))
    reporter.document_on_standard_output();
  if (run.index)
    if (const int code = run_index(work, run, reporter)) return code;
  if (run.dupes)
    if (const int code = run_dupes(work, run, reporter)) return code;
  if (run.check)
    if (const int code = run_check(work, run, reporter)) return code;
  if (!run.export_format.empty()) {
    if (const int code = run_export_command(work, run, reporter)) return code;
  }
  if (run.history) {
    if (const int code = list_history(run.areas, run.json, reporter)) return code;
  }
  if (!run.restore.empty()) return restore_from_history(work, run.restore, reporter);
  return 0;
}

}  // namespace

int check_bbs_drive(const BbsLocation& bbs) {
  const std::string problem = drive_problem(bbs.bbs_dir);
  if (problem.empty()) return 0;
  // Said on the terminal the screen hands back.
  console_stop();
  std::fprintf(stderr, "%s\n", problem.c_str());
  return EXIT_BBS_DRIVE;
}

int load_area_table(AreaTable& areas, bool log_errors) {
  if (const int code = check_bbs_drive(areas.location)) return code;
  return areas.load(log_errors);
}

std::vector<std::string> help_directories() {
  std::vector<std::string> dirs{"."};
  const std::string here = program_directory();
  if (!here.empty()) {
    dirs.push_back(here);
    dirs.push_back(here + "/" KORAM_DATA_FROM_PROGRAM);
  }
  return dirs;
}

std::optional<int> run_command_line(Workspace& work, const std::vector<std::string>& args) {
  BbsLocation& bbs = work.areas.location;
  bool batch = false;
  // One for the whole run, so an area counts once however many options
  // work on it.
  BatchReporter reporter;
  const std::vector<CommandOption> options = parse_command_line(args);
  const RunOptions run = parse_run_options(args);
  for (const CommandOption& o : options) {
    switch (o.kind) {
      case CommandOption::set_dir:
        bbs.set_bbs_dir(o.text);
        break;
      case CommandOption::set_bbs:
        bbs.set_external_area_file(o.text);
        break;
      case CommandOption::configure: {
        if (!start_terminal()) return EXIT_NO_TERMINAL;
        const KeepingJob keeping("configuration", std::nullopt);
        if (const int code = run_configuration_menu(bbs)) return code;
        break;
      }
      case CommandOption::batch:
        if (const int code = run_batch_option(work, o, run, reporter)) return code;
        batch = true;
        break;
      case CommandOption::convert: {
        // The command line check has made sure of exactly one area number.
        int area_index = -1;
        bool merge = false;
        for (const CommandOption& other : options) {
          if (other.kind == CommandOption::areas) area_index = other.area_index;
          if (other.kind == CommandOption::merge) merge = true;
        }
        const KeepingJob keeping("--convert", area_index + 1);
        if (const int code = convert_list(work, o.text, area_index, merge)) return code;
        batch = true;
        break;
      }
      case CommandOption::areas:
      case CommandOption::merge:
      case CommandOption::run_option:
        break;
    }
  }
  // The newer commands, after the batch options whatever their place.
  if (run.command()) {
    if (const int code = run_commands(work, run, reporter)) return code;
    batch = true;
  }
  if (batch) return reporter.run_ends();
  return std::nullopt;
}

namespace {

// What a load of KORAM.DAT means for the run: 0 to go on with the BBS
// directory it holds, or the exit code of the failure, which is reported.
int settings_loaded(BbsLocation& bbs, ConfigLoad result) {
  switch (result) {
    case ConfigLoad::loaded:
      bbs.set_bbs_dir(config_bbs_directory());
      return 0;
    case ConfigLoad::cannot_convert:
      report_error("Error converting KORAM.DAT", "Run KORAM /C", false);
      return EXIT_CONFIG_CONVERSION;
    case ConfigLoad::missing:
    case ConfigLoad::cannot_open:
      break;
  }
  report_error("Error reading KORAM.DAT", error_text(configuration_error()), false);
  return EXIT_CONFIG_FILE;
}

}  // namespace

int load_settings(BbsLocation& bbs) { return settings_loaded(bbs, load_configuration()); }

int run_configuration_menu(BbsLocation& bbs) {
  configuration_menu();
  return load_settings(bbs);
}

namespace {

// Everything from the usage text to the end of the main loop; answers the
// exit code that finish then ends the program with.
int run(Workspace& work, std::vector<std::string> args) {
  AreaTable& areas = work.areas;
  config.colours[ERROR_BG] = 0x40;
  config.colours[ERROR_FG] = 0x0E;
  screen().clear(0x07);
  set_help_key(key::ALT_H);
  for (const std::string& entry : unreadable_drive_entries()) {
    std::fprintf(stderr, "KORAM_DRIVES: cannot read %s\n", entry.c_str());
  }

  if (first_run()) {
    // The configuration menu follows; without a terminal KORAM.DAT is still
    // written, and the run says so below, unless the run is one for cron.
    std::string why;
    if (!open_terminal(why) && unattended(parse_command_line(args))) return no_settings_here();
  } else if (needs_screen(parse_command_line(args)) && !start_terminal()) {
    return EXIT_NO_TERMINAL;
  }

  config.colours[HELP_BG] = 0x50;
  config.colours[HELP_FG] = 0x0F;
  help_open(2, 14, 50, 20, 0x5F, "KORAM", help_directories());

  areas.location.set_external_area_file("koram.bbs");

  // Only a KORAM.DAT that is not there is written with the defaults; one that
  // cannot be read is an error, so the sysop's settings are never lost.
  const ConfigLoad loaded = load_configuration();
  if (loaded == ConfigLoad::missing) {
    default_configuration(config);
    int err = 0;
    if (!save_configuration(err)) {
      report_error("Error writing KORAM.DAT", error_text(err), false);
      return EXIT_CONFIG_FILE;
    }
    if (!console_started()) {
      std::fputs(
          "KORAM: KORAM.DAT was created with the default settings.\n"
          "Configure them once in a terminal with: koram /C\n",
          stderr);
      return EXIT_NO_TERMINAL;
    }
    if (const int code = run_configuration_menu(areas.location)) return code;
    // The first run takes no option of the command line at all.
    args.clear();
  } else if (const int code = settings_loaded(areas.location, loaded)) {
    return code;
  }

  // From here on what is replaced or deleted is kept.
  const RunHistory history(work, parse_run_options(args), run_writes(args));
  if (const std::optional<int> code = run_command_line(work, args)) return *code;

  if (const int code = check_bbs_drive(areas.location)) return code;
  if (!start_terminal()) return EXIT_NO_TERMINAL;
  if (const int code = load_area_table(areas, false)) return code;
  return main_loop(work);
}

}  // namespace

int start(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Workspace work;
  if (const std::optional<int> code = answer_command_line(args)) return finish(work, *code);
  platform_init();
  // What an earlier run that was killed left in the temporary directory.
  remove_stale_archive_dirs();
  return finish(work, run(work, std::move(args)));
}

}  // namespace koram
