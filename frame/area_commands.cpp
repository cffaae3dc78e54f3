#include "frame/area_commands.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "describe/description_editor.h"
#include "describe/new_files.h"
#include "dialog/messages.h"
#include "external/external_programs.h"
#include "filelist/filelist.h"
#include "filelist/header.h"
#include "filelist/save.h"
#include "fileops/copy_to_directory.h"
#include "fileops/date_marking.h"
#include "fileops/delete_remove.h"
#include "fileops/move_area.h"
#include "fileops/rename.h"
#include "fileops/verify_pass.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/help.h"
#include "platform/list_view.h"
#include "platform/sysinfo.h"
#include "program_info.h"
#include "screen/file_area.h"
#include "screen/list_questions.h"
#include "screen/text_search.h"
#include "screen/viewer.h"

namespace koram {

namespace {

constexpr std::uint8_t BANNER_ATTR = 0x0E;
constexpr int INFO_COLUMN = 50;
constexpr std::size_t TIME_WIDTH = 30;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// The key of Alt with a letter: the letter's scan code alone.
constexpr Key alt(char capital) { return static_cast<Key>(key::letter(capital) & 0xFF00); }

// What a CD-ROM area answers to the commands it refuses before they start.
const char* cdrom_refusal(Key k) {
  if (key::is_letter(k, 'D') || k == alt('D')) return "Cannot Delete files off of CD-ROM";
  if (key::is_letter(k, 'M') || k == alt('M') || key::is_letter(k, 'O') || k == alt('O'))
    return "Cannot Move files off of CD-ROM";
  return nullptr;
}

// 1 to 10 for the ten function keys from first (F1 or Alt-F1), else 0.
int function_key_number(Key k, Key first) {
  if ((k & 0xFF) != 0 || k < first || k > first + 9 * 0x100) return 0;
  return (k - first) / 0x100 + 1;
}

}  // namespace

AreaCommandLoop::AreaCommandLoop(Workspace& work, int area)
    : work_(work),
      area_(area),
      status_(0, 0, SCREEN_COLS, STATUS_ROWS, colour_stats(), colour_stats(), Border::none) {
  const std::string path_title = "[ " + std::string(work.areas.at(area).path) + " ]";
  line_with_title(status_, 3, path_title, (79 - static_cast<int>(path_title.size())) / 2);
  total_text_ = list_total_text(work.open_list.list);
  status_.put(0, 0, format("File area # %d     ", area + 1));
  status_.put(2, 0, format("Total bytes: %s            ", total_text_.c_str()));
  status_.put(0, 33, " KO-RAM " KORAM_VERSION " ", BANNER_ATTR);
}

void AreaCommandLoop::refresh_status() {
  OpenList& open_list = work_.open_list;
  if (keep_view_on_list(open_list)) draw_rows(open_list);
  if (list_changed_ == 2) {
    show_total();
    list_changed_ = 1;
  }
  std::string when = format_time("%a, %b %d,%Y  %I:%M %p", local_now());
  if (when.size() > TIME_WIDTH) when.resize(TIME_WIDTH);
  status_.put(2, INFO_COLUMN, when);
  status_.put(0, INFO_COLUMN,
              format("Free Memory: %llu bytes ",
                     static_cast<unsigned long long>(std::max(free_memory_bytes(), 0LL))));
  status_.put(1, 0,
              format("File: %d of %d     ", open_list.view.selected + 1, open_list.view.last + 1));
}

void AreaCommandLoop::command_answered(bool answer, int value) {
  if (answer) list_changed_ = value;
}

bool AreaCommandLoop::act(Key k) {
  OpenList& open_list = work_.open_list;
  const list_view& view = open_list.view;
  const bool has_entries = view.last >= 0;
  if (list_navigate(
          open_list.view, k, [&](Direction direction) { move_highlight(open_list, direction); },
          [&] { draw_rows(open_list); }))
    return true;
  switch (k) {
    case key::ESC:
      return !leave();
    case key::SPACE:
      if (has_entries) {
        toggle_tag(open_list);
        if (view.selected < view.last) move_highlight(open_list, Direction::down);
      }
      return true;
    case key::ALT_T:
      if (has_entries) tag_all(open_list, true);
      return true;
    case key::ALT_U:
      if (has_entries) tag_all(open_list, false);
      return true;
    case key::ENTER:
      view_description(open_list);
      return true;
    case key::CTRL_S:
      save_list();
      return !list_gone_;
    case key::ALT_H:
      help_show("%area functions%");
      return true;
    default:
      break;
  }
  // The external programs need no entry: F1 is a shell by default.
  if (const int n = function_key_number(k, key::F1); n > 0) {
    run_program(open_list, work_.areas, area_, n);
    return true;
  }
  if (const int n = function_key_number(k, key::ALT_F1); n > 0) {
    run_program_tagged(open_list, work_.areas, area_, n);
    return true;
  }
  if (k == key::CTRL_D) {
    run_program(open_list, work_.areas, area_, PROGRAM_FROM_MENU);
    return true;
  }
  if (has_entries && work_.areas.at(area_).kind == AREA_CDROM) {
    if (const char* refusal = cdrom_refusal(k)) {
      report_error(refusal, "", false);
      return true;
    }
  }
  // The commands with Alt, then the letter commands in either case; any other
  // key does nothing here.
  AreaTable& areas = work_.areas;
  if (k == alt('C')) {
    if (has_entries) copy_tagged_to_directory(open_list, areas, area_);
  } else if (k == alt('O')) {
    if (has_entries) command_answered(move_tagged_offline(open_list, areas, area_), 2);
  } else if (k == alt('D') || k == alt('R')) {
    if (has_entries)
      command_answered(delete_or_remove_tagged(open_list, areas, area_,
                                               k == alt('D') ? mode_delete : mode_remove),
                       2);
  } else if (k == alt('M')) {
    if (has_entries) command_answered(move_tagged_to_area(open_list, areas, area_), 2);
  } else if (k == alt('F')) {
    if (has_entries) command_answered(extract_tagged_descriptions(open_list, areas, area_), 1);
  } else if (k == alt('K')) {
    if (has_entries) {
      const DateMarking marking = mark_date_tagged(open_list, areas, area_);
      // Entries marked before the run stopped are changes all the same.
      command_answered(marking.finished || marking.marked > 0, 1);
    }
  } else if (key::is_letter(k, 'T')) {
    if (has_entries) text_search(open_list, SearchScope::this_area, search_text_);
  } else if (key::is_letter(k, 'S')) {
    if (has_entries) {
      command_answered(sort_file_list_on_screen(open_list, reporter_), 1);
      draw_rows(open_list);
    }
  } else if (key::is_letter(k, 'D') || key::is_letter(k, 'R')) {
    if (has_entries) {
      const int answer = delete_or_remove_file(open_list, areas, area_,
                                               key::is_letter(k, 'D') ? mode_delete : mode_remove);
      command_answered(answer == 1, 2);
      draw_rows(open_list);
    }
  } else if (key::is_letter(k, 'M')) {
    if (has_entries) command_answered(move_file_to_area(open_list, areas, area_), 2);
  } else if (key::is_letter(k, 'V')) {
    if (has_entries) command_answered(verify_sizes_on_screen(open_list, areas, area_), 2);
  } else if (key::is_letter(k, 'H')) {
    header_command();
  } else if (key::is_letter(k, 'A')) {
    command_answered(add_new_files(open_list, areas, area_), 2);
  } else if (key::is_letter(k, 'C')) {
    if (has_entries) copy_file_to_directory(open_list, areas, area_, false);
  } else if (key::is_letter(k, 'O')) {
    if (has_entries) command_answered(move_file_offline(open_list, areas, area_), 2);
  } else if (key::is_letter(k, 'E')) {
    if (has_entries)
      command_answered(edit_description(open_list, view.selected, "", EditMode::edit), 2);
  } else if (key::is_letter(k, 'F')) {
    if (has_entries) command_answered(extract_one_description(open_list, areas, area_), 1);
  } else if (key::is_letter(k, 'N')) {
    command_answered(rename_file(open_list, areas, area_), 1);
  } else if (key::is_letter(k, 'K')) {
    if (has_entries) command_answered(mark_date_file(open_list, areas, area_), 1);
  } else if (key::is_letter(k, 'X')) {
    summary_page_ = summary_page_ == 1 ? 2 : 1;
    show_key_summary(work_.areas, area_, summary_page_);
  }
  return true;
}

void AreaCommandLoop::header_command() {
  FileList& list = work_.open_list.list;
  if (!make_header(list, work_.areas, area_, work_.open_list.view.last + 1, total_text_)
           .reported(reporter_))
    return;
  {
    Window w(0, 0, 78, 11, colour_status(), colour_status(), Border::single_line);
    w.title_bottom("Press a key...", Align::right, colour_status());
    const auto& lines = list.header.lines;
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i) w.print(lines[i]);
    read_key();
  }
  list_changed_ = 1;
}

// True when the sysop leaves the area.
bool AreaCommandLoop::leave() {
  if (list_changed_ == 0) return true;
  Key answer;
  {
    Window w(10, 17, 45, 3, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 2, "Do you wish to save KOFILES.BBS? [Y/n]");
    answer = read_key();
  }
  if (answer == key::ESC) return false;
  const unsigned char c = key::ascii(answer);
  if (c == 'N' || c == 'n') return true;
  // A failed save has been reported; the sysop stays with the list as it is.
  return save_list() || list_gone_;
}

bool AreaCommandLoop::save_list() {
  const SaveAnswer saved = save_file_list_on_screen(work_.open_list, work_.areas, area_, reporter_);
  status_.put(1, INFO_COLUMN, std::string(SCREEN_COLS - INFO_COLUMN, ' '));
  if (saved.merged > 0) {
    status_.put(1, INFO_COLUMN,
                saved.merged == 1 ? std::string("1 entry merged from disk")
                                  : format("%zu entries merged from disk", saved.merged));
    show_total();
    draw_rows(work_.open_list);
  }
  if (saved.kind == SaveAnswer::load_from_disk) reload();
  if (saved) list_changed_ = 0;
  return static_cast<bool>(saved);
}

void AreaCommandLoop::reload() {
  OpenList& open_list = work_.open_list;
  if (!load_area_list(open_list.list, work_.areas, area_, reporter_)) {
    list_gone_ = true;
    return;
  }
  open_list.view = fresh_list_view(open_list.list.last_entry());
  draw_rows(open_list);
  show_total();
  list_changed_ = 0;
}

void AreaCommandLoop::show_total() {
  total_text_ = list_total_text(work_.open_list.list);
  status_.put(2, 13, std::string(15, ' '));
  status_.put(2, 0, format("Total bytes: %s", total_text_.c_str()));
}

Key area_commands(Workspace& work, int area) {
  Key k = 0;
  {
    AreaCommandLoop loop(work, area);
    do {
      loop.refresh_status();
      k = read_key();
    } while (loop.act(k));
    work.open_list.list.clear();
  }
  return k;
}

void enter_area(Workspace& work, int area) {
  OpenList& open_list = work.open_list;
  ScreenReporter reporter;
  if (!load_area_list(open_list.list, work.areas, area, reporter)) return;
  open_list.view = fresh_list_view(open_list.list.last_entry());
  ListWindow list;
  KeySummaryWindow summary;
  show_key_summary(work.areas, area, 1);
  if (open_list.view.last >= 0) draw_rows(open_list);
  area_commands(work, area);
}

}  // namespace koram
