#include "describe/description_editor.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "describe/description_text.h"
#include "dialog/messages.h"
#include "file_list/locator.h"
#include "platform/files/dos_path.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/name_refusal.h"
#include "screen/tagged_walk.h"

namespace koram {

namespace {

constexpr const char* HELP_TOPIC = "%edit%";
constexpr int WINDOW_ROW = 3;
constexpr int WINDOW_COL = 10;
constexpr int WINDOW_WIDTH = 59;
constexpr int WINDOW_HEIGHT = 15;
constexpr int LABEL_COL = 3;
constexpr int FIELD_COL = 14;
constexpr int LINE_FIELD_COL = 7;
constexpr int NAME_ROW = 1;
constexpr int SIZE_ROW = 3;
constexpr int DATE_ROW = 5;
constexpr int FIRST_LINE_ROW = 7;

// Fields in the order Enter goes through them.
constexpr int FIELD_NAME = 0;
constexpr int FIELD_SIZE = 1;
constexpr int FIELD_DATE = 2;
constexpr int FIELD_FIRST_LINE = 3;
constexpr int FIELD_LAST_LINE = 7;
constexpr int ROWS_SHOWN = FIELD_LAST_LINE - FIELD_FIRST_LINE + 1;
// The highest line that can stand on the last row.
constexpr int BOTTOM_LINE_MAX = EDIT_LINES_MAX - 1;

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A column of the first line without its newline, filled with blanks.
std::string column_field(std::string_view first_line, std::size_t column, std::size_t width) {
  std::string_view text = column_text(first_line, column, width);
  text = text.substr(0, text.find('\n'));
  return padded(text, width);
}

// How a visit of the editor window ended.
enum class Leaving { without_saving, save };

// The editor window and what it edits.
class DescriptionEditor {
 public:
  DescriptionEditor(std::string_view first_line, std::vector<std::string> lines, bool changed)
      : name_(column_field(first_line, NAME_COLUMN, NAME_WIDTH)),
        size_(column_field(first_line, SIZE_COLUMN, SIZE_TEXT_WIDTH)),
        date_(column_field(first_line, DATE_COLUMN, DATE_TEXT_WIDTH)),
        lines_(std::move(lines)),
        changed_(changed),
        window_(WINDOW_ROW, WINDOW_COL, WINDOW_WIDTH, WINDOW_HEIGHT, colour_input(), colour_input(),
                Border::single_line, false),
        cursor_(true),
        field_attr_(colour_hilite_on(colour_input())) {
    lines_.resize(EDIT_LINES_MAX);
    if (lines_[0].empty()) {
      lines_[0] = NO_DESCRIPTION;
      changed_ = true;
    }
    const std::uint8_t title = colour_hilite_on(colour_input());
    window_.title_top("[ ESC to exit ]", Align::left, title);
    window_.title_bottom("[ Alt-H=Help ]", Align::left, title);
  }

  // Runs the fields until the sysop leaves; with save, the entry's new lines
  // are in rebuilt.
  Leaving run(RebuiltEntry& rebuilt) {
    for (;;) {
      draw();
      const Key k = enter_field();
      if (k == key::ESC) {
        if (!changed_) return Leaving::without_saving;
        const Key answer = ask_save();
        if (answer == key::ESC) continue;
        const unsigned char c = key::ascii(answer);
        if (c == 'N' || c == 'n') return Leaving::without_saving;
        if (build(rebuilt)) return Leaving::save;
        continue;
      }
      move(k);
    }
  }

 private:
  void draw() {
    window_.put(NAME_ROW, LABEL_COL, "Filename : " + name_);
    window_.put(SIZE_ROW, LABEL_COL, "File Size: " + size_);
    window_.put(DATE_ROW, LABEL_COL, "File Date: " + date_);
    for (int r = 0; r < ROWS_SHOWN; ++r) {
      const int slot = top_line_ + r;
      char number[16];
      std::snprintf(number, sizeof number, "%2d: ", slot + 1);
      window_.put(FIRST_LINE_ROW + r, LABEL_COL,
                  number + padded(lines_[static_cast<std::size_t>(slot)], EDIT_LINE_WIDTH));
    }
  }

  // Enters the current field and answers the key that ended it.
  Key enter_field() {
    switch (field_) {
      case FIELD_NAME:
        return text_field(NAME_ROW, name_, 'u', entry_name_error, NAME_RULE);
      case FIELD_SIZE:
        return text_field(SIZE_ROW, size_, 't', size_text_error, SIZE_RULE);
      case FIELD_DATE:
        return date();
      default:
        return line_field();
    }
  }

  // The name or the size: edited in place. A text that cannot be stored is
  // refused as the field is left for another (Esc leads to the question,
  // where the save refuses it).
  Key text_field(int row, std::string& value, char mask, std::string (*error)(std::string_view),
                 std::string_view rule) {
    std::string text = value;
    const Key k = input_field(window_, row, FIELD_COL, text, std::string(value.size(), mask), ' ',
                              field_attr_, HELP_TOPIC);
    if (text != value) {
      value = text;
      changed_ = true;
    }
    if (k == key::ENTER || k == key::UP || k == key::DOWN) {
      const std::string refusal = error(value);
      if (!refusal.empty()) {
        report_error(refusal, rule, false);
        return key::TAB;
      }
    }
    return k;
  }

  Key date() {
    std::string text = date_;
    replace_char(text, '-', ' ');
    const Key k = date_field(window_, DATE_ROW, FIELD_COL, text, field_attr_, HELP_TOPIC);
    // Esc keeps the date as it was.
    if (k == key::ESC) return k;
    replace_char(text, '/', '-');
    if (text != date_) {
      date_ = text;
      changed_ = true;
    }
    return k;
  }

  Key line_field() {
    std::string& slot = lines_[static_cast<std::size_t>(top_line_ + field_ - FIELD_FIRST_LINE)];
    std::string text = padded(slot, EDIT_LINE_WIDTH);
    const Key k =
        input_field(window_, FIRST_LINE_ROW + field_ - FIELD_FIRST_LINE, LINE_FIELD_COL, text,
                    std::string(EDIT_LINE_WIDTH, 't'), ' ', field_attr_, HELP_TOPIC);
    trim_trailing_blanks(text);
    if (text != slot) {
      slot = text;
      changed_ = true;
    }
    return k;
  }

  // Where a leaving key other than Esc takes the cursor.
  void move(Key k) {
    if (k == key::ENTER || k == key::DOWN) {
      if (field_ < FIELD_LAST_LINE) {
        ++field_;
      } else if (top_line_ + ROWS_SHOWN - 1 < BOTTOM_LINE_MAX) {
        ++top_line_;
      }
    } else if (k == key::UP) {
      if (field_ == FIELD_NAME) return;
      if (field_ == FIELD_FIRST_LINE && top_line_ > 0) {
        --top_line_;
      } else {
        --field_;
      }
    }
    // Tab, Shift-Tab and Ctrl-S enter the same field again.
  }

  Key ask_save() {
    Window w(10, 17, 45, 3, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 2, "Do you wish to save changes? [Y/n]");
    return read_key();
  }

  // The first refusal among the name and the size, shown, with the cursor
  // put in that field.
  void refuse() {
    std::string error = entry_name_error(name_);
    if (!error.empty()) {
      report_error(error, NAME_RULE, false);
      field_ = FIELD_NAME;
      return;
    }
    error = size_text_error(size_);
    if (!error.empty()) {
      report_error(error, SIZE_RULE, false);
      field_ = FIELD_SIZE;
    }
  }

  bool build(RebuiltEntry& rebuilt) {
    std::optional<RebuiltEntry> built = rebuild_entry(name_, size_, date_, lines_);
    if (!built) {
      refuse();
      return false;
    }
    rebuilt = std::move(*built);
    return true;
  }

  std::string name_, size_, date_;
  std::vector<std::string> lines_;
  bool changed_;
  int field_ = FIELD_FIRST_LINE;
  int top_line_ = 0;
  Window window_;
  CursorKeeper cursor_;
  std::uint8_t field_attr_;
};

// The description lines the editor starts with; nothing when it is not to
// open. A waiting Esc breaks the reading of the archive off (broken_off),
// and the editor does not open; for a file being added it opens empty.
std::optional<std::vector<std::string>> starting_lines(const file_entry& entry,
                                                       std::string_view path, EditMode mode,
                                                       bool& broken_off) {
  broken_off = false;
  if (mode == EditMode::edit) return description_lines_from_entry(entry);
  if (config.diz_lines == 0) return std::vector<std::string>();
  std::string host;
  int err = 0;
  std::optional<std::vector<std::string>> lines;
  if (translate_path(path, host, err))
    lines = extract_description(
        host, entry.lines.empty() ? "" : name_column(entry.lines[0]), config.diz_lines,
        [] { return esc_waiting(); }, &broken_off);
  if (lines) return lines;
  // A file being added still gets its entry: the editor opens empty.
  if (broken_off && mode == EditMode::new_file) broken_off = false;
  if (broken_off) return std::nullopt;
  switch (mode) {
    case EditMode::extract:
      report_error("No FILE_ID.DIZ or DESC.SDI in file", "", false);
      return std::nullopt;
    case EditMode::extract_tagged:
      return std::nullopt;
    default:
      return std::vector<std::string>();
  }
}

enum class Edited { saved, not_saved, broken_off };

Edited edit_entry(OpenList& open_list, std::int32_t entry, std::string_view path, EditMode mode) {
  if (entry < 0 || entry > open_list.list.last_entry()) return Edited::not_saved;
  file_entry& e = open_list.list.entries[static_cast<std::size_t>(entry)];
  bool broken_off = false;
  std::optional<std::vector<std::string>> lines = starting_lines(e, path, mode, broken_off);
  if (broken_off) return Edited::broken_off;
  if (!lines) return Edited::not_saved;

  RebuiltEntry rebuilt;
  {
    DescriptionEditor editor(e.lines.empty() ? std::string_view("\n") : e.lines[0],
                             std::move(*lines), mode != EditMode::edit);
    if (editor.run(rebuilt) != Leaving::save) return Edited::not_saved;
  }
  try {
    store_rebuilt_entry(e, rebuilt);
  } catch (const std::bad_alloc&) {
    // The entry keeps its old lines: they go only once the new ones are made.
    report_error("Not enough memory for FILE DESCRIPTIONS", "The entry is left as it was", false);
    return Edited::not_saved;
  }
  for (int i = 0; i < rebuilt.new_lines; ++i) report_error("New line", "", true);
  draw_rows(open_list);
  return Edited::saved;
}

}  // namespace

bool edit_description(OpenList& open_list, std::int32_t entry, std::string_view path,
                      EditMode mode) {
  return edit_entry(open_list, entry, path, mode) == Edited::saved;
}

bool extract_one_description(OpenList& open_list, const AreaTable& areas, int area) {
  if (open_list.list.last_entry() < 0) return false;
  if (refuse_unplain_name(
          open_list.list.entries[static_cast<std::size_t>(open_list.view.selected)]))
    return false;
  // A file found nowhere is looked for in the area's own directory, where
  // there is then nothing to read.
  std::string path;
  locate_file(open_list, areas, area, path);
  return edit_description(open_list, open_list.view.selected, path, EditMode::extract);
}

bool extract_tagged_descriptions(OpenList& open_list, const AreaTable& areas, int area) {
  // An entry tried loses its tag whether its description was saved or not.
  TaggedWalk walk(open_list, {.works_on = is_tagged,
                              .highlight = WalkHighlight::steps,
                              .esc_stops = true,
                              .failure_keeps_tag = false,
                              .end_view = WalkEndView::saved});
  FileLocator locator(areas, area);
  bool saved_one = false;
  walk.run([&](std::int32_t i) {
    const file_entry& entry = open_list.list.entries[static_cast<std::size_t>(i)];
    if (refuse_unplain_name(entry)) return WalkStep::left;
    std::string path;
    locator.find(entry.lines[0], path);
    const Edited edited = edit_entry(open_list, i, path, EditMode::extract_tagged);
    // The entry broken off keeps its tag, as those after it do.
    if (edited == Edited::broken_off) return WalkStep::break_off;
    if (edited != Edited::saved) return WalkStep::failed;
    saved_one = true;
    return WalkStep::done;
  });
  return saved_one;
}

}  // namespace koram
