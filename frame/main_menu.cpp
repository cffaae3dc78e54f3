#include "frame/main_menu.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "dialog/messages.h"
#include "frame/batch.h"
#include "frame/command_line.h"
#include "frame/lists_for_callers.h"
#include "platform/files/file_actions.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/window.h"
#include "screen/area_picker.h"
#include "screen/list_questions.h"
#include "screen/text_search.h"

namespace koram {

namespace {

constexpr std::uint8_t BANNER_ATTR = 0x0D;
constexpr int BANNER_COL = 17;
constexpr std::uint8_t BAR_ATTR = 0x07;
constexpr std::uint8_t HOT_ATTR = 0x0F;
constexpr std::uint8_t FIELD_ATTR = 0x0F;

constexpr int DIRECTORY_FIELD = 39;

// The banner's letters K O - R A M, drawn with double-line box characters.
// The rows are written with stand-ins that banner_row turns into CP437:
//   | vertical   = horizontal   r top left   7 top right   L bottom left
//   J bottom right   > tee right   < tee left   T tee down
constexpr const char* BANNER[3] = {
    "| r=J  r=====7        r=====7  r=====7  r7   r7",
    ">=<    |     |  ====  >===T=J  >=====<  |L7 rJ|",
    "| L=7  L=====J        |   L=7  |     |  | L=J |",
};

std::string banner_row(std::string_view pattern) {
  constexpr std::string_view stand_ins = "|=r7LJ><T";
  constexpr std::string_view box = "\xBA\xCD\xC9\xBB\xC8\xBC\xCC\xB9\xCB";
  std::string out;
  for (char c : pattern) {
    const std::size_t i = stand_ins.find(c);
    out.push_back(i == std::string_view::npos ? c : box[i]);
  }
  return out;
}

void draw_banner(Window& w) {
  for (int r = 0; r < 3; ++r) w.put(r, BANNER_COL, banner_row(BANNER[r]));
}

// One command of the bar: the text in BAR_ATTR, then its hot letters over it.
struct BarItem {
  int row;
  int col;
  const char* text;
  int hot_col;
  const char* hot;
};

// clang-format off
constexpr BarItem BAR[] = {
    {0, 1, "[      =HELP ]", 3, "Alt-H"},
    {0, 20, "onfigure KO-RAM", 19, "C"},
    {1, 20, "BS Directory", 19, "B"},
    {2, 20, "dit KOFAREA.DAT", 19, "E"},
    {0, 39, "KOFILES  eaders", 47, "H"},
    {1, 40, "ort files", 39, "S"},
    {2, 40, "ext search", 39, "T"},
    {3, 40, "erify sizes", 39, "V"},
    {1, 60, "ndo from history", 59, "U"},
    {3, 20, "ists for callers", 19, "L"},
};
// clang-format on

void draw_command_bar(Window& w) {
  for (const BarItem& item : BAR) {
    w.put(item.row, item.col, item.text, BAR_ATTR);
    w.put(item.row, item.hot_col, item.hot, HOT_ATTR);
  }
}

// "Sort by <F>ilename or <A>scending, <D>escending date": the run mode of the
// answer, or none for any other key.
std::optional<RunMode> ask_sort_mode() {
  switch (ascii_upper(static_cast<char>(key::ascii(ask_sort_key())))) {
    case 'F':
      return RUN_SORT_NAME;
    case 'A':
      return RUN_SORT_ASCENDING;
    case 'D':
      return RUN_SORT_DESCENDING;
    default:
      return std::nullopt;
  }
}

// The text to search all areas for; empty when the prompt was left with Esc
// or nothing but blanks was typed.
std::string ask_global_search_text() {
  std::string text;
  if (!ask_search_text(text, GLOBAL_HELP_TOPIC)) return {};
  return text;
}

bool ask_quit() { return ask_yes_no(10, 17, 38, "Quit! Are you sure? [Y/n]", true); }

std::optional<int> menu_command(Workspace& work, Key k) {
  // Esc at the notice of a terminal too small: the sysop cannot see the
  // question, and nothing unsaved is lost.
  if (k == key::QUIT) return MENU_QUIT;
  if (k == key::ESC) {
    if (ask_quit()) return MENU_QUIT;
    return std::nullopt;
  }
  switch (ascii_upper(static_cast<char>(key::ascii(k)))) {
    case 'C':
      return MENU_CONFIGURE;
    case 'B':
      return MENU_BBS_DIRECTORY;
    case 'E':
      return MENU_EDIT_AREAS;
    case 'U':
      return MENU_HISTORY;
    case 'H':
      run_over_all_areas(work, RUN_HEADER, "");
      break;
    case 'V':
      run_over_all_areas(work, RUN_VERIFY, "");
      break;
    case 'S':
      if (const std::optional<RunMode> mode = ask_sort_mode()) run_over_all_areas(work, *mode, "");
      break;
    case 'L':
      lists_for_callers(work);
      break;
    case 'T':
      if (std::string text = ask_global_search_text(); !text.empty()) {
        run_over_all_areas(work, RUN_SEARCH, text);
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

void run_over_all_areas(Workspace& work, RunMode run_mode, std::string_view search_text) {
  ScreenReporter reporter;
  for (int i = 0; i < work.areas.count(); ++i) {
    const int result = run_on_area(work, run_mode, i, reporter, search_text);
    if (run_mode == RUN_SEARCH && result == RUN_STOPPED) return;
    if (key_waiting() && read_key() == key::ESC) return;
  }
}

int main_menu(Workspace& work) {
  Window banner(0, 0, 80, 3, BANNER_ATTR, BANNER_ATTR, Border::none, false);
  draw_banner(banner);
  Window bar(20, 0, 80, 4, BAR_ATTR, BAR_ATTR, Border::none, false);
  draw_command_bar(bar);
  return pick_area(work.areas, true, [&work](Key k) { return menu_command(work, k); });
}

int change_bbs_dir(AreaTable& areas) {
  std::string text = areas.location.bbs_dir;
  Key k;
  {
    Window w(9, 10, 59, 6, colour_input(), colour_input(), Border::single_line, true);
    w.put(1, 6, "Enter KO drive/directory   [drive:][path]");
    k = input_field(w, 4, 1, text, std::string(DIRECTORY_FIELD, 'u'), ' ', FIELD_ATTR,
                    GLOBAL_HELP_TOPIC);
    trim_trailing_blanks(text);
  }
  end_with_backslash(text);

  areas.free();
  if (k != key::ESC) {
    const std::string area_file = text + "KOFAREA.DAT";
    if (file_exists(area_file)) {
      areas.location.set_bbs_dir(text);
    } else {
      report_error(area_file, "KOFAREA.DAT not found", false);
    }
  }
  return areas.load(false);
}

}  // namespace koram
