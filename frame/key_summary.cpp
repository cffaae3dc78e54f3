// The key summary window: its two pages, with the keys of the file area's
// commands shown brighter where the key table names them.
#include "frame/key_summary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "frame/area_commands.h"
#include "platform/terminal/console.h"

namespace koram {

namespace {

constexpr std::uint8_t SUMMARY_ATTR = 0x07;
constexpr std::uint8_t HOT_ATTR = 0x0F;
constexpr std::uint8_t DOUBLE_LINE = 205;

KeySummaryWindow* current_summary_window = nullptr;

// The four lines of each page, with blanks where the key table's commands
// are named.
constexpr std::array<std::string_view, 4> PAGE_1 = {
    " dd files          (Alt-)  ile_id.diz  re ame file          ext search",
    "(Alt-)  opy file    eader              (Alt-)  ffline       erify",
    "(Alt-)  elete      (Alt-) mar  date    (Alt-)  emove file          Tag/Untag all",
    " dit file          (Alt-)  ove file     ort files           tra options",
};
constexpr std::array<std::string_view, 4> PAGE_2 = {
    "              DOS programs: Hot Keys    here else: same content",
    "       DOS programs: Menu                     Save KOFILES",
    "        Tag file                             Exit area",
    "        View description                tra options",
};

}  // namespace

// A double line across a window row with a text centred on it at column from.
void line_with_title(Window& w, int row, std::string_view title, int from) {
  w.put(row, 0, std::string(static_cast<std::size_t>(w.width()), static_cast<char>(DOUBLE_LINE)),
        colour_list_normal());
  w.put(row, std::max(from, 0), title, colour_hilite_on(colour_list_normal()));
}

KeySummaryWindow::KeySummaryWindow()
    : window_(KEY_SUMMARY_ROW, 0, SCREEN_COLS, KEY_SUMMARY_ROWS, SUMMARY_ATTR, SUMMARY_ATTR,
              Border::none),
      outer_(current_summary_window) {
  current_summary_window = this;
}

KeySummaryWindow::~KeySummaryWindow() { current_summary_window = outer_; }

void show_key_summary(const AreaTable& areas, int area, int page) {
  if (current_summary_window == nullptr) return;
  Window& w = current_summary_window->window();
  w.clear();
  const std::string title = "[ " + std::string(areas.at(area).description) + " ]";
  line_with_title(w, 0, title, (w.width() - static_cast<int>(title.size())) / 2);
  w.put(0, 1, "[ Alt-H=HELP ]", colour_hilite_on(colour_list_normal()));
  const auto& lines = page == 2 ? PAGE_2 : PAGE_1;
  for (std::size_t i = 0; i < lines.size(); ++i)
    w.put(static_cast<int>(i) + 1, 0, lines[i], SUMMARY_ATTR);
  for (const AreaCommand& command : area_key_table()) {
    const SummaryText& named = command.summary[page == 2 ? 1 : 0];
    if (named.row == 0) continue;
    if (named.text != nullptr)
      w.put(named.row, named.column, named.text, HOT_ATTR);
    else
      w.put_char(named.row, named.column, key::ascii(command.keys.codes[0]), HOT_ATTR);
  }
}

}  // namespace koram
