#include "external/external_programs.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "file_list/locator.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/programs/spawn.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/menu.h"
#include "screen/file_area.h"
#include "screen/tagged_walk.h"

namespace koram {

namespace {

constexpr int MENU_ROW = 3;
constexpr int MENU_COL = 20;
constexpr int MENU_WIDTH = 43;
constexpr int MENU_HEIGHT = 15;
constexpr std::uint8_t MENU_ATTR = 0x0F;
// The status a POSIX shell ends with when it finds no such command.
constexpr int COMMAND_NOT_FOUND = 127;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The host path of the highlighted entry's file, for "+f". A list with no
// entry, or a file found nowhere, is said so and gives no path: the command
// would otherwise get the area's directory or a file that is not there.
bool file_for_command(const OpenList& open_list, const AreaTable& areas, int area,
                      std::string& host) {
  if (open_list.list.last_entry() < 0) {
    report_error("No file for +f: the file list is empty", "", false);
    return false;
  }
  std::string dos_path;
  int err = ENOENT;
  if (!locate_file(open_list, areas, area, dos_path) || !absolute_host_path(dos_path, host, err)) {
    report_error(dos_path, error_text(err), false);
    return false;
  }
  return true;
}

// The area's directory for a ":" command. One that cannot be entered is
// reported, and the command is not run anywhere else instead.
bool area_directory_for_command(const AreaTable& areas, int area, std::string& host) {
  std::string directory(areas.at(area).path);
  int err = 0;
  if (enterable_directory(directory, host, err)) return true;
  if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
  report_error(directory, error_text(err), false);
  return false;
}

}  // namespace

ProgramEntry read_program_entry(std::string_view entry) {
  ProgramEntry out;
  if (!entry.empty() && entry.front() == ':') {
    out.in_area_directory = true;
    entry.remove_prefix(1);
  }
  while (!entry.empty() && is_blank(entry.front())) entry.remove_prefix(1);
  while (!entry.empty() && is_blank(entry.back())) entry.remove_suffix(1);
  out.command = std::string(entry);
  out.uses_file = out.command.find("+f") != std::string::npos;
  return out;
}

namespace {

// Where the shell stands while it reads a command: each "$(" or "(" opens a
// command of its own, whose words are unquoted again even inside double
// quotes, and so does a pair of backquotes.
enum class Context { unquoted, parenthesis, backquote, single, double_ };

bool is_unquoted(Context c) { return c != Context::single && c != Context::double_; }

// Ends the innermost backquoted command: an unescaped backquote ends it
// whatever quotes were opened inside it.
bool close_backquote(std::vector<Context>& stack) {
  for (std::size_t i = stack.size(); i-- > 1;) {
    if (stack[i] == Context::backquote) {
      stack.resize(i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string expand_program_command(std::string_view command, std::string_view interpreter) {
  const std::string reference = std::string("${") + FILE_VARIABLE + "}";
  std::string out;
  std::vector<Context> stack{Context::unquoted};
  std::size_t i = 0;
  while (i < command.size()) {
    const Context context = stack.back();
    const char c = command[i];
    if (is_unquoted(context) && (i == 0 || is_blank(command[i - 1]))) {
      std::size_t end = i;
      while (end < command.size() && !is_blank(command[end])) ++end;
      if (command.substr(i, end - i) == "COMSPEC") {
        out += interpreter;
        i = end;
        continue;
      }
    }
    if (command.substr(i, 2) == "+f") {
      // A reference to the path, never the path itself: the shell expands it
      // to one word and never reads what the name holds as a command.
      switch (context) {
        case Context::single:
          out += "'\"" + reference + "\"'";
          break;
        case Context::double_:
          out += reference;
          break;
        default:
          out += "\"" + reference + "\"";
          break;
      }
      i += 2;
      continue;
    }
    out += c;
    ++i;
    if (c == '`') {
      if (!close_backquote(stack) && context != Context::single) {
        stack.push_back(Context::backquote);
      }
      continue;
    }
    if (context == Context::single) {
      if (c == '\'') stack.pop_back();
      continue;
    }
    if (c == '\\') {
      if (i < command.size()) out += command[i++];
      continue;
    }
    if (c == '$' && i < command.size() && command[i] == '(') {
      out += command[i++];
      stack.push_back(Context::parenthesis);
    } else if (context == Context::double_) {
      if (c == '"') stack.pop_back();
    } else if (c == '\'') {
      stack.push_back(Context::single);
    } else if (c == '"') {
      stack.push_back(Context::double_);
    } else if (c == '(') {
      stack.push_back(Context::parenthesis);
    } else if (c == ')' && context == Context::parenthesis) {
      stack.pop_back();
    }
  }
  return out;
}

int program_menu() {
  std::vector<MenuItem> items;
  items.push_back({0, 1, "            EXTERNAL PROGRAMS", 0});
  for (int n = 0; n < PROGRAM_COUNT; ++n) items.push_back({2 + n, 5, program_entry(n), n + 1});
  items.push_back({13, 5, "<ESC> to exit", MENU_ESC});
  for (int n = 0; n < PROGRAM_COUNT; ++n)
    items.push_back({2 + n, 1, "F" + std::to_string(n + 1), 0});
  const int chosen = popup_menu(MENU_ROW, MENU_COL, MENU_WIDTH, MENU_HEIGHT, MENU_ATTR, items);
  return chosen >= 1 && chosen <= PROGRAM_COUNT ? chosen : 0;
}

bool run_program(const OpenList& open_list, const AreaTable& areas, int area, int number) {
  if (number == PROGRAM_FROM_MENU) number = program_menu();
  if (number < 1 || number > PROGRAM_COUNT) return false;
  const ProgramEntry entry = read_program_entry(program_entry(number - 1));
  std::string file;
  if (entry.uses_file && !file_for_command(open_list, areas, area, file)) return false;
  std::string directory;
  if (entry.in_area_directory && !area_directory_for_command(areas, area, directory)) return false;
  const ShellStartup startup(command_interpreter());
  const std::string command = expand_program_command(entry.command, startup.words());
  std::vector<std::string> environment = startup.environment();
  if (entry.uses_file) environment.push_back(std::string(FILE_VARIABLE) + "=" + file);

  int err = 0;
  const int status = with_terminal_released([&] {
    write_released(std::string(SHELL_MESSAGE) + "\n\n");
    return run_interpreter(command, directory, err, environment);
  });
  if (status == -1) {
    report_error("Error shelling to DOS", error_text(err), false);
    return false;
  }
  // The interpreter's message went by with the terminal; the shell itself
  // (COMSPEC) was found, and its status is that of the last command typed.
  const std::string first_word = entry.command.substr(0, entry.command.find_first_of(" \t"));
  if (status == COMMAND_NOT_FOUND && first_word != "COMSPEC") {
    report_error(first_word, "Command not found", false);
    return false;
  }
  return true;
}

void run_program_tagged(OpenList& open_list, const AreaTable& areas, int area, int number) {
  if (open_list.list.last_entry() < 0) return;
  // An entry the command was refused for keeps its tag.
  TaggedWalk walk(open_list, {.works_on = is_tagged,
                              .highlight = WalkHighlight::steps,
                              .esc_stops = true,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::saved});
  walk.run([&](std::int32_t) {
    return run_program(open_list, areas, area, number) ? WalkStep::done : WalkStep::failed;
  });
}

}  // namespace koram
