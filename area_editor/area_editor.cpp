#include "area_editor/area_editor.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "area_editor/area_records.h"
#include "areas/area_table.h"
#include "config/configuration.h"
#include "dialog/copy.h"
#include "dialog/messages.h"
#include "platform/files/file_actions.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"
#include "screen/editor_frame.h"

namespace koram {

namespace {

// Input fields are white on black whatever the colours.
constexpr std::uint8_t FIELD_ATTR = 0x0F;

constexpr int PATH_FIELD = 58;
constexpr int DESCRIPTION_FIELD = 39;
constexpr int DIRECTORY_FIELD = 39;
constexpr int COPY_FIELD = 53;
constexpr int NUMBER_DIGITS = 4;
constexpr int SECURITY_MAX = 9999;

constexpr int PRIVILEGED_ROW = 10;
constexpr int PRIVILEGED_COLS[AREA_PRIVILEGED_COUNT] = {28, 34, 40, 46, 52};
constexpr int RECORD_NUMBER_ROW = 18;
constexpr int RECORD_NUMBER_COL = 19;
constexpr int COUNT_ROW = 21;

struct Label {
  int row;
  const char* text;
  char hot;
};

// clang-format off
constexpr Label LABELS[] = {
    {1, "( ) Download Path:", 'D'},
    {2, "( ) Upload Path:", 'U'},
    {3, "( ) Area Description:", 'F'},
    {4, "( ) Area Access:", '@'},
    {5, "( ) Area Security:", 'S'},
    {6, "( ) Preview Area:", 'T'},
    {7, "( ) CD Rom Area:", 'C'},
    {8, "( ) Search File Area:", '$'},
    {9, "( ) No Charge (FREE) Area:", 'N'},
    {10, "( ) Privileged Securities: ", '&'},
    {12, "( ) BBS directory", 'B'},
    {13, "( ) Next Area", '+'},
    {14, "( ) Previous Area", '-'},
    {15, "( ) Add New Area", 'A'},
    {16, "( ) Insert New Area", 'I'},
    {17, "( ) Purge Area", 'P'},
    {18, "( ) Record Number", 'R'},
    {19, "( ) Copy KOFAREA.DAT", '1'},
};

// The flags of rows 6 to 9 and their value columns.
struct Flag {
  int row;
  int col;
  std::size_t offset;
};
constexpr Flag FLAGS[] = {
    {6, 19, AREA_PREVIEW},
    {7, 18, AREA_CDROM_FLAG},
    {8, 23, AREA_SEARCHABLE},
    {9, 28, AREA_FREE},
};
// clang-format on

// The value columns of rows 1 to 10, cleared when there is no record.
constexpr int VALUE_COLS[] = {20, 18, 23, 18, 20, 19, 18, 23, 28, 28};

std::string_view true_false(std::uint8_t value) { return value != 0 ? "TRUE " : "FALSE"; }

std::uint8_t toggled(std::uint8_t value) { return value != 0 ? 0 : 1; }

std::string number_text(int value, const char* format) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// The answer to the save question.
enum class SaveChoice { back, discard, save };

// "Do you wish to save changes? [Y/n]": Esc goes back to the editor, N or n
// goes on without saving, any other key saves. When areas of the file moved
// to other numbers the window says how many, since the BBS's files named by
// area number do not follow them.
SaveChoice ask_save(const AreaRecords& records) {
  const int moved = records.renumbered();
  Key k;
  {
    Window w(10, 17, 45, moved > 0 ? 5 : 3, colour_error(), colour_error(), Border::single_line,
             true);
    w.put(1, 2, "Do you wish to save changes? [Y/n]");
    if (moved > 0) {
      w.put(2, 2,
            "Area numbers change: " + std::to_string(moved) +
                (moved == 1 ? " area moves." : " areas move."));
      w.put(3, 2, "Files named by number are not renamed.");
    }
    k = read_key();
  }
  if (k == key::ESC) return SaveChoice::back;
  if (key::ascii(k) == 'N' || key::ascii(k) == 'n') return SaveChoice::discard;
  return SaveChoice::save;
}

class AreaEditor {
 public:
  AreaEditor(BbsLocation& where, AreaRecords& records)
      : where_(where), records_(records), templ_(new_area_record(where.bbs_dir)) {
    open_screen();
  }

  // Runs the key loop; returns when the sysop leaves.
  void run() {
    for (;;) {
      draw_values();
      if (!act(read_key())) return;
    }
  }

 private:
  Window& w() { return frame_->window(); }

  void open_screen() {
    frame_.reset();
    frame_.emplace(colour_input());
    value_attr_ = colour_hilite_on(w().attr());
    w().title_top("[ " + where_.bbs_dir + " ]", Align::centre, value_attr_);
    for (const Label& l : LABELS) {
      w().put(l.row, 1, l.text);
      w().put_char(l.row, 2, static_cast<std::uint8_t>(l.hot), value_attr_);
    }
    w().put(COUNT_ROW, 1, "File Area      of     ");
  }

  void draw_values() {
    if (records_.empty()) {
      for (int row = 1; row <= PRIVILEGED_ROW; ++row) w().clear_to_eol(row, VALUE_COLS[row - 1]);
      w().put(COUNT_ROW, 11, "    ", value_attr_);
      w().put(COUNT_ROW, 19, "0   ", value_attr_);
      return;
    }
    const AreaRecord& r = records_.at(records_.current_record);
    draw_text(1, 20, record_text(r, AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH));
    draw_text(2, 18, record_text(r, AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH));
    draw_text(3, 23, record_text(r, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH));
    w().put(4, 18,
            r[AREA_ACCESS_EXACT] == 0 ? "Equal to or Greater Than Caller Security"
                                      : "Equal to Caller Security                ",
            value_attr_);
    w().put(5, 20, number_text(record_word(r, AREA_SECURITY), "%d     "), value_attr_);
    for (const Flag& f : FLAGS) w().put(f.row, f.col, true_false(r[f.offset]), value_attr_);
    w().put(PRIVILEGED_ROW, PRIVILEGED_COLS[0], "    ;     ;     ;     ;     ", value_attr_);
    for (int i = 0; i < AREA_PRIVILEGED_COUNT; ++i) {
      w().put(PRIVILEGED_ROW, PRIVILEGED_COLS[i],
              number_text(record_word(r, privileged_offset(i)), "%d"), value_attr_);
    }
    w().put(COUNT_ROW, 11, number_text(records_.current_record + 1, "%d   "), value_attr_);
    w().put(COUNT_ROW, 19, number_text(records_.count(), "%d   "), value_attr_);
  }

  void draw_text(int row, int col, const std::string& text) {
    w().clear_to_eol(row, col);
    w().put(row, col, text, value_attr_);
  }

  static std::size_t privileged_offset(int i) {
    return AREA_PRIVILEGED + 2 * static_cast<std::size_t>(i);
  }

  AreaRecord& record() { return records_.at(records_.current_record); }

  // Acts on one key; false when the editor is to be left.
  bool act(Key k) {
    if (k == key::ESC) return !leave();
    if (k == key::ALT_H) {
      help_show(AREA_EDITOR_HELP_TOPIC);
      return true;
    }
    const char c = ascii_upper(static_cast<char>(key::ascii(k)));
    // With no record only the commands that make one, the switch to another
    // directory, help and the way out work.
    switch (c) {
      case 'A':
        records_.add(templ_);
        return true;
      case 'I':
        records_.insert(templ_);
        return true;
      case 'B':
        switch_bbs_dir();
        return true;
      default:
        break;
    }
    if (records_.empty()) return true;
    // The keypad's + - and 1 (0x4E2B, 0x4A2D, 0x4F31) carry the same
    // characters as the main keys.
    switch (c) {
      case 'D':
        edit_path(1, 20, AREA_DOWNLOAD_LENGTH);
        break;
      case 'U':
        edit_path(2, 18, AREA_UPLOAD_LENGTH);
        break;
      case 'F':
        edit_description();
        break;
      case '@':
        toggle(AREA_ACCESS_EXACT);
        break;
      case 'S':
        edit_number(5, 20, AREA_SECURITY);
        break;
      case 'T':
        toggle(AREA_PREVIEW);
        break;
      case 'C':
        toggle(AREA_CDROM_FLAG);
        break;
      case '$':
        toggle(AREA_SEARCHABLE);
        break;
      case 'N':
        toggle(AREA_FREE);
        break;
      case '&':
        for (int i = 0; i < AREA_PRIVILEGED_COUNT; ++i) {
          edit_number(PRIVILEGED_ROW, PRIVILEGED_COLS[i], privileged_offset(i));
        }
        break;
      case '+':
        records_.next();
        break;
      case '-':
        records_.previous();
        break;
      case 'P':
        if (ask_yes_no(10, 17, 45, "Purge this area. Are you sure? [Y/n]", true)) {
          records_.purge();
        }
        break;
      case 'R':
        go_to_record();
        break;
      case '1':
        copy_area_file();
        break;
      default:
        break;
    }
    return true;
  }

  void toggle(std::size_t offset) { record()[offset] = toggled(record()[offset]); }

  // A path typed in upper case; it ends in a backslash, and the directory it
  // names is made at once when it is not there (a failure, such as one that
  // exists, is no error).
  void edit_path(int row, int col, std::size_t length_offset) {
    std::string text = record_text(record(), length_offset, AREA_PATH_WIDTH);
    input_field(w(), row, col, text, std::string(PATH_FIELD, 'u'), ' ', FIELD_ATTR,
                AREA_EDITOR_HELP_TOPIC);
    w().clear_to_eol(row, col);
    trim_trailing_blanks(text);
    end_with_backslash(text);
    set_record_text(record(), length_offset, AREA_PATH_WIDTH, text);
    text.pop_back();
    if (!text.empty()) {
      int err = 0;
      make_directory(text, err);
    }
  }

  void edit_description() {
    std::string text = record_text(record(), AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH);
    input_field(w(), 3, 23, text, std::string(DESCRIPTION_FIELD, 't'), ' ', FIELD_ATTR,
                AREA_EDITOR_HELP_TOPIC);
    w().clear_to_eol(3, 23);
    trim_trailing_blanks(text);
    set_record_text(record(), AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, text);
  }

  void edit_number(int row, int col, std::size_t offset) {
    int value = record_word(record(), offset);
    number_field(w(), row, col, NUMBER_DIGITS, value, 0, SECURITY_MAX, FIELD_ATTR,
                 AREA_EDITOR_HELP_TOPIC);
    set_record_word(record(), offset, static_cast<std::int16_t>(value));
  }

  void go_to_record() {
    int value = records_.current_record + 1;
    w().put(RECORD_NUMBER_ROW, RECORD_NUMBER_COL, "#");
    const Key k = number_field(w(), RECORD_NUMBER_ROW, RECORD_NUMBER_COL + 1, NUMBER_DIGITS, value,
                               1, records_.count(), FIELD_ATTR, AREA_EDITOR_HELP_TOPIC);
    if (k != key::ESC) records_.go_to(value);
    w().clear_to_eol(RECORD_NUMBER_ROW, RECORD_NUMBER_COL);
  }

  // A directory asked for in the window of the copy and the directory
  // switch; nothing when the field is left with Esc. An empty answer to the
  // copy is no answer, as for the copies of the file area screen: made a
  // directory it would be the root of the current drive.
  static std::optional<std::string> ask_directory(std::string text, std::string_view mask,
                                                  bool copy_prompt) {
    Key k;
    {
      Window d(9, 10, 59, 6, colour_input(), colour_input(), Border::single_line, true);
      if (copy_prompt) {
        d.print("\n      Copy: To which drive/directory\n      [drive:][path]\n\n ");
      } else {
        d.put(1, 6, "Enter KO drive/directory   [drive:][path]");
      }
      k = input_field(d, 4, 1, text, mask, ' ', FIELD_ATTR, AREA_EDITOR_HELP_TOPIC);
      trim_trailing_blanks(text);
    }
    if (k == key::ESC || (copy_prompt && text.empty())) return std::nullopt;
    end_with_backslash(text);
    return text;
  }

  // The file on disk, not the records being edited, goes to the directory.
  // The copy refuses a target that is the file itself under any spelling.
  void copy_area_file() {
    const std::optional<std::string> dir =
        ask_directory("", std::string(COPY_FIELD, 'a'), /*copy_prompt=*/true);
    if (!dir) return;
    copy_file_with_progress(area_records_path(where_.bbs_dir), *dir + "kofarea.dat");
  }

  // The save question when there is something to save. True when the editor
  // may go on (saved, or not to be saved); false to stay where it was, which
  // a failed save does too, with every edit kept.
  bool settle_changes() {
    if (!records_.changed()) return true;
    switch (ask_save(records_)) {
      case SaveChoice::back:
        return false;
      case SaveChoice::discard:
        return true;
      case SaveChoice::save:
        return records_.save(where_.bbs_dir);
    }
    return false;
  }

  // True when the editor is left.
  bool leave() { return settle_changes(); }

  // The BBS directory command. The new directory is taken only when its
  // KOFAREA.DAT loads and the whole area table can be read from it (as the
  // program does when the editor is left); otherwise the failure has been
  // shown and the editor goes on with the old directory and records.
  void switch_bbs_dir() {
    if (!settle_changes()) return;
    const std::optional<std::string> dir =
        ask_directory(where_.bbs_dir, std::string(DIRECTORY_FIELD, 'u'), /*copy_prompt=*/false);
    if (!dir) return;
    const std::string area_file = *dir + "KOFAREA.DAT";
    if (!file_exists(area_file)) {
      report_error(area_file, "KOFAREA.DAT not found", false);
      return;
    }
    AreaTable trial;
    trial.location = where_;
    trial.location.set_bbs_dir(*dir);
    AreaRecords loaded;
    if (!loaded.load(trial.location.bbs_dir) || trial.load(false) != 0) return;
    trial.free();
    where_.bbs_dir = trial.location.bbs_dir;
    records_ = std::move(loaded);
    templ_ = new_area_record(where_.bbs_dir);
    // The border names the directory the records now come from.
    open_screen();
  }

  BbsLocation& where_;
  AreaRecords& records_;
  AreaRecord templ_;
  std::optional<EditorWindow> frame_;
  std::uint8_t value_attr_ = 0;
};

}  // namespace

void edit_areas(BbsLocation& where) {
  AreaRecords records;
  if (!records.load(where.bbs_dir)) return;
  AreaEditor editor(where, records);
  editor.run();
}

}  // namespace koram
