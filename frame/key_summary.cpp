// The key summary window: its two pages and the hot keys shown brighter.
#include "frame/key_summary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "platform/console.h"

namespace koram {

namespace {

constexpr std::uint8_t SUMMARY_ATTR = 0x07;
constexpr std::uint8_t HOT_ATTR = 0x0F;
constexpr std::uint8_t DOUBLE_LINE = 205;

KeySummaryWindow* current_summary_window = nullptr;

struct HotText {
  int column;
  const char* text;
};

struct SummaryLine {
  const char* line;
  std::array<HotText, 4> hot;
};

// clang-format off
constexpr std::array<SummaryLine, 4> PAGE_1 = {{
    {" dd files          (Alt-)  ile_id.diz  re ame file          ext search",
     {{{0, "A"}, {26, "F"}, {41, "N"}, {59, "T"}}}},
    {"(Alt-)  opy file    eader              (Alt-)  ffline       erify",
     {{{7, "C"}, {19, "H"}, {46, "O"}, {59, "V"}}}},
    {"(Alt-)  elete      (Alt-) mar  date    (Alt-)  emove file          Tag/Untag all",
     {{{7, "D"}, {29, "K"}, {46, "R"}, {59, "Alt-T/U"}}}},
    {" dit file          (Alt-)  ove file     ort files           tra options",
     {{{0, "E"}, {26, "M"}, {39, "S"}, {59, "X"}}}},
}};
constexpr std::array<SummaryLine, 4> PAGE_2 = {{
    {"              DOS programs: Hot Keys", {{{0, "(Alt-) F1-F10"}, {-1, ""}, {-1, ""}, {-1, ""}}}},
    {"       DOS programs: Menu                     Save KOFILES",
     {{{0, "Ctrl-D"}, {39, "Ctrl-S"}, {-1, ""}, {-1, ""}}}},
    {"        Tag file                             Exit area",
     {{{0, "<SPACE>"}, {39, "<ESC>"}, {-1, ""}, {-1, ""}}}},
    {"        View description                tra options",
     {{{0, "<ENTER>"}, {39, "X"}, {-1, ""}, {-1, ""}}}},
}};
// clang-format on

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
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    w.put(row, 0, lines[i].line, SUMMARY_ATTR);
    for (const HotText& hot : lines[i].hot)
      if (hot.column >= 0) w.put(row, hot.column, hot.text, HOT_ATTR);
  }
}

}  // namespace koram
