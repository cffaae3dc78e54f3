#include "frame/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "areas/area_table.h"
#include "config/config_menu.h"
#include "config/configuration.h"
#include "frame/batch.h"
#include "frame/command_line.h"
#include "frame/finish.h"
#include "frame/globals.h"
#include "frame/main_loop.h"
#include "frame/messages.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/help.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace koram {

namespace {

void print_usage() {
  for (const char* line : USAGE_TEXT) std::fputs(line, stdout);
  std::fflush(stdout);
}

std::string program_directory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The screens need a terminal; a run without one ends with a clear message
// rather than waiting for keys that can never come.
void start_terminal() {
  if (console_started()) return;
  std::string err = "standard input or output is not a terminal";
  std::unique_ptr<TerminalBackend> backend;
  if (terminal_available()) backend = TerminalBackend::open(&err);
  if (!backend) {
    std::fprintf(stderr,
                 "KORAM: its screens need a terminal (%s).\n"
                 "Batch options (/VA, /HA, /SFA ...) run without a terminal.\n",
                 err.c_str());
    finish(2);
  }
  console_start(std::move(backend));
}

// A batch run needs the terminal only when KORAM.DAT must be created (the
// configuration menu follows) or when /C asks for the configuration menu.
bool needs_screen(const std::vector<CommandOption>& options) {
  if (!file_exists(CONFIG_FILE_NAME)) return true;
  bool batch = false;
  for (const CommandOption& o : options) {
    if (o.kind == CommandOption::configure) return true;
    if (o.kind == CommandOption::batch) batch = true;
  }
  return !batch;
}

}  // namespace

std::vector<std::string> help_directories() {
  std::vector<std::string> dirs{"."};
  std::string here = program_directory();
  if (!here.empty()) dirs.push_back(here);
#ifdef KORAM_DATA_DIR
  dirs.push_back(KORAM_DATA_DIR);
#endif
  return dirs;
}

bool run_command_line(const std::vector<std::string>& args) {
  bool batch = false;
  for (const CommandOption& o : parse_command_line(args)) {
    switch (o.kind) {
      case CommandOption::set_dir:
        set_bbs_dir(o.text);
        break;
      case CommandOption::set_bbs:
        set_external_area_file(o.text);
        break;
      case CommandOption::configure:
        start_terminal();
        run_configuration_menu();
        break;
      case CommandOption::batch:
        load_areas(true);
        if (o.all_areas) {
          for (int i = 0; i < area_count(); ++i) run_on_area(o.run_mode, i, true, "");
        } else {
          run_on_area(o.run_mode, o.area_index, true, "");
        }
        batch = true;
        finish(-1);
        break;
    }
  }
  return batch;
}

void run_configuration_menu() {
  configuration_menu();
  if (!load_configuration()) {
    report_error("Error reading KORAM.DAT", error_text(configuration_error()), false);
    finish(1);
  }
}

int start(int argc, char** argv) {
  platform_init();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  config.colours[ERROR_BG] = 0x40;
  config.colours[ERROR_FG] = 0x0E;
  screen().clear(0x07);
  set_help_key(key::ALT_H);

  if (wants_usage(args)) {
    print_usage();
    finish(0);
  }

  if (needs_screen(parse_command_line(args))) start_terminal();

  config.colours[HELP_BG] = 0x50;
  config.colours[HELP_FG] = 0x0F;
  help_open(2, 14, 50, 20, 0x5F, "KORAM", help_directories());

  set_external_area_file("koram.bbs");

  if (!load_configuration()) {
    default_configuration(config);
    int err = 0;
    if (!save_configuration(err)) {
      report_error("Error writing KORAM.DAT", error_text(err), false);
      finish(1);
    }
    start_terminal();
    run_configuration_menu();
    // The first run takes no option of the command line at all.
    args.clear();
  }

  overlay_memory = 0;

  if (run_command_line(args)) finish(0);

  start_terminal();
  load_areas(false);
  main_loop();
  finish(0);
  return 0;
}

}  // namespace koram
