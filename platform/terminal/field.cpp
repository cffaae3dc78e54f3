#include "platform/terminal/field.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"

namespace koram {
namespace {

bool is_mask_letter(char m) { return m == 'u' || m == 't' || m == 'a' || m == '#'; }

// Whether ch may stand in a position of mask letter m. A blank is an empty
// position and may stand anywhere, so text can move over digit positions.
bool fits(char m, unsigned char ch) {
  if (ch == ' ') return true;
  switch (m) {
    case 'u':
    case 't':
      return ch >= 32 && ch <= 126;
    case 'a':
      return ch != 0;
    case '#':
      return ch >= '0' && ch <= '9';
    default:
      return false;
  }
}

// The character a typed key puts into a position of mask letter m, or 0 when
// the position refuses it.
unsigned char typed_char(char m, Key k) {
  unsigned char ch = key::ascii(k);
  if (ch == 0) return 0;
  switch (m) {
    case 'u':
      if (ch < 32 || ch > 126) return 0;
      return static_cast<unsigned char>(ascii_upper(static_cast<char>(ch)));
    case 't':
      return (ch >= 32 && ch <= 126) ? ch : 0;
    case 'a':
      return ch;
    case '#':
      return (ch >= '0' && ch <= '9') ? ch : 0;
    default:
      return 0;
  }
}

// The editing loop shared by all fields. accept decides whether a leaving key
// other than Esc may end the field with the text as it stands.
class FieldEditor {
 public:
  FieldEditor(Window& w, int row, int col, std::string_view text, std::string_view mask, char fill,
              std::uint8_t attr, std::string_view help_topic)
      : w_(w), row_(row), col_(col), mask_(mask), fill_(fill), attr_(attr), topic_(help_topic) {
    buf_.assign(mask_.size(), ' ');
    for (std::size_t i = 0; i < mask_.size(); ++i) {
      if (is_mask_letter(mask_[i])) {
        slots_.push_back(i);
        if (i < text.size()) buf_[i] = text[i];
      } else {
        buf_[i] = mask_[i];
      }
    }
  }

  Key run(const std::function<bool(const std::string&)>& accept) {
    Screen& s = screen();
    CursorKeeper cursor(false);
    for (;;) {
      draw();
      place_cursor();
      Key k = read_key();
      if (k == help_key() && k != 0 && !topic_.empty()) {
        s.cursor_visible = false;
        help_show(topic_);
        continue;
      }
      if (k == key::ESC || (is_leaving_key(k) && accept(buf_))) return k;
      if (is_leaving_key(k)) {
        ring_bell();
        continue;
      }
      edit(k);
    }
  }

  const std::string& text() const { return buf_; }

 private:
  std::size_t last() const { return slots_.empty() ? 0 : slots_.size() - 1; }
  char mask_at(std::size_t slot) const { return mask_[slots_[slot]]; }
  char& at(std::size_t slot) { return buf_[slots_[slot]]; }

  void edit(Key k) {
    if (slots_.empty()) {
      ring_bell();
      return;
    }
    switch (k) {
      case key::LEFT:
        if (cur_ > 0) --cur_;
        return;
      case key::RIGHT:
        if (cur_ < slots_.size()) ++cur_;
        return;
      case key::HOME:
        cur_ = 0;
        return;
      case key::END: {
        std::size_t end = slots_.size();
        while (end > 0 && at(end - 1) == ' ') --end;
        cur_ = end;
        return;
      }
      case key::INS:
        insert_ = !insert_;
        return;
      case key::CTRL_Y:
        for (std::size_t j = 0; j < slots_.size(); ++j) at(j) = ' ';
        cur_ = 0;
        return;
      case key::BACKSPACE:
        if (cur_ == 0) {
          ring_bell();
          return;
        }
        --cur_;
        remove_at(cur_);
        return;
      case key::DEL:
        if (cur_ < slots_.size()) remove_at(cur_);
        return;
      default:
        break;
    }
    if (key::ascii(k) == 0) return;  // a function or movement key the field does not use
    // Past the last position the field is full.
    unsigned char ch = cur_ < slots_.size() ? typed_char(mask_at(cur_), k) : 0;
    if (ch == 0 || (insert_ && !make_room(cur_))) {
      ring_bell();
      return;
    }
    at(cur_) = static_cast<char>(ch);
    ++cur_;
  }

  // Moves the characters from slot on one place right, the last one being a
  // blank that is dropped. False (nothing moved) when there is no room or a
  // character would land on a position that refuses it.
  bool make_room(std::size_t slot) {
    if (at(last()) != ' ') return false;
    for (std::size_t j = last(); j > slot; --j)
      if (!fits(mask_at(j), static_cast<unsigned char>(at(j - 1)))) return false;
    for (std::size_t j = last(); j > slot; --j) at(j) = at(j - 1);
    return true;
  }

  // Deletes the character at slot; the rest moves left and a blank enters at
  // the end.
  void remove_at(std::size_t slot) {
    for (std::size_t j = slot; j < last(); ++j) {
      if (!fits(mask_at(j), static_cast<unsigned char>(at(j + 1)))) {
        ring_bell();
        return;
      }
    }
    for (std::size_t j = slot; j < last(); ++j) at(j) = at(j + 1);
    at(last()) = ' ';
  }

  void draw() {
    // Trailing blanks show as the fill character.
    std::size_t used = 0;
    for (std::size_t i = 0; i < buf_.size(); ++i)
      if (buf_[i] != ' ' && is_mask_letter(mask_[i])) used = i + 1;
    for (std::size_t i = 0; i < buf_.size(); ++i) {
      unsigned char ch = static_cast<unsigned char>(buf_[i]);
      if (is_mask_letter(mask_[i]) && i >= used) ch = static_cast<unsigned char>(fill_);
      w_.put_char(row_, col_ + static_cast<int>(i), ch, attr_);
    }
  }

  void place_cursor() {
    Screen& s = screen();
    std::size_t pos =
        cur_ < slots_.size() ? slots_[cur_] : (slots_.empty() ? 0 : slots_.back() + 1);
    int r = w_.origin_row() + row_;
    int c = w_.origin_col() + col_ + static_cast<int>(pos);
    s.cursor_row = std::clamp(r, 0, SCREEN_ROWS - 1);
    s.cursor_col = std::clamp(c, 0, SCREEN_COLS - 1);
    s.cursor_visible = true;
  }

  Window& w_;
  int row_, col_;
  std::string mask_;
  char fill_;
  std::uint8_t attr_;
  std::string topic_;
  std::string buf_;
  std::vector<std::size_t> slots_;  // positions that take typed characters
  std::size_t cur_ = 0;             // index into slots_; slots_.size() is just past the end
  bool insert_ = false;
};

// The number in a field's text: blanks around it are ignored, anything else
// but digits makes it no number; an empty field is 0.
bool parse_number(const std::string& text, long& out) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) {
    out = 0;
    return true;
  }
  std::size_t e = text.find_last_not_of(' ');
  long v = 0;
  for (std::size_t i = b; i <= e; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  out = v;
  return true;
}

// One part of a date: two digits, or a blank and a digit.
bool date_part(std::string_view two, int& out) {
  if (two.size() != 2) return false;
  char hi = two[0], lo = two[1];
  if (lo < '0' || lo > '9') return false;
  if (hi == ' ') {
    out = lo - '0';
    return true;
  }
  if (hi < '0' || hi > '9') return false;
  out = (hi - '0') * 10 + (lo - '0');
  return true;
}

}  // namespace

bool is_leaving_key(Key k) {
  switch (k) {
    case key::ENTER:
    case key::ESC:
    case key::TAB:
    case key::SHIFT_TAB:
    case key::UP:
    case key::DOWN:
    case key::CTRL_S:
      return true;
    default:
      return false;
  }
}

Key input_field(Window& w, int row, int col, std::string& text, std::string_view mask, char fill,
                std::uint8_t attr, std::string_view help_topic) {
  FieldEditor ed(w, row, col, text, mask, fill, attr, help_topic);
  Key k = ed.run([](const std::string&) { return true; });
  text = ed.text();
  return k;
}

Key number_field(Window& w, int row, int col, int width, int& value, int min, int max,
                 std::uint8_t attr, std::string_view help_topic) {
  width = std::clamp(width, 1, 9);
  std::string start = std::to_string(value);
  FieldEditor ed(w, row, col, start, std::string(static_cast<std::size_t>(width), '#'), ' ', attr,
                 help_topic);
  long got = 0;
  Key k = ed.run(
      [&](const std::string& t) { return parse_number(t, got) && got >= min && got <= max; });
  if (k != key::ESC) value = static_cast<int>(got);
  return k;
}

bool valid_field_date(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  int month = 0, day = 0, year = 0;
  return date_part(text.substr(0, 2), month) && date_part(text.substr(3, 2), day) &&
         date_part(text.substr(6, 2), year) && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         year >= 0 && year <= 99;
}

Key date_field(Window& w, int row, int col, std::string& text, std::uint8_t attr,
               std::string_view help_topic) {
  FieldEditor ed(w, row, col, text, "##/##/##", ' ', attr, help_topic);
  Key k = ed.run([](const std::string& t) { return valid_field_date(t); });
  if (k != key::ESC) text = ed.text();
  return k;
}

}  // namespace koram
