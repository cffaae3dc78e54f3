#include "platform/terminal/key_parse.h"

#include <algorithm>
#include <array>

#include "platform/terminal/cp437.h"

namespace koram {
namespace {

// US-layout scan codes of printable ASCII 32..126.
constexpr std::array<std::uint8_t, 95> kScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr unsigned char ESC_BYTE = 0x1B;
// Longest unfinished sequence kept waiting for its final byte; anything
// longer is noise and dropped.
constexpr std::size_t MAX_SEQUENCE = 256;

constexpr Key make_key(unsigned scan, unsigned ch) { return static_cast<Key>(scan << 8 | ch); }

bool is_letter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

unsigned scan_of(unsigned c) { return (c >= 32 && c <= 126) ? kScan[c - 32] : 0; }

// A single byte below 0x80 typed without Alt.
Key byte_key(unsigned char b) {
  switch (b) {
    case 0x0D:
    case 0x0A:
      return key::ENTER;
    case 0x08:
    case 0x7F:
      return key::BACKSPACE;
    case 0x09:
      return key::TAB;
    case 0x1B:
      return key::ESC;
    case 0x00:
      return 0x0300;  // Ctrl-@ (Ctrl-2 on the PC)
    case 0x1C:
      return 0x2B1C;  // Ctrl-Backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-^
    case 0x1F:
      return 0x0C1F;  // Ctrl-_
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return make_key(scan_of(b + 0x60u), b);
  return ascii_key(b);
}

// A byte below 0x80 typed with Alt: the PC gives the scan code and no character.
Key alt_byte_key(unsigned char b) {
  if (is_letter(b)) return make_key(scan_of(b), 0);
  if (b >= '1' && b <= '9') return make_key(0x78u + (b - '1'), 0);
  switch (b) {
    case '0':
      return 0x8100;
    case '-':
      return 0x8200;
    case '=':
      return 0x8300;
    case ' ':
      return key::SPACE;
    case 0x08:
    case 0x7F:
      return 0x0E00;  // Alt-Backspace
    case 0x0D:
    case 0x0A:
      return 0x1C00;  // Alt-Enter
    case 0x09:
      return 0xA500;  // Alt-Tab
    default:
      break;
  }
  if (b > 32 && b < 127) return make_key(scan_of(b), 0);
  return byte_key(b);  // Alt with a control byte: the control key itself
}

// Modifier bits of xterm's parameter (value - 1).
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2 | 8;  // Alt or Meta
constexpr int MOD_CTRL = 4;

struct NavKey {
  Key plain, ctrl, alt;
};
constexpr std::array<NavKey, 10> kNav = {{
    {key::UP, 0x8D00, 0x9800},
    {key::DOWN, 0x9100, 0xA000},
    {key::LEFT, 0x7300, 0x9B00},
    {key::RIGHT, 0x7400, 0x9D00},
    {key::HOME, 0x7700, 0x9700},
    {key::END, 0x7500, 0x9F00},
    {key::PGUP, 0x8400, 0x9900},
    {key::PGDN, 0x7600, 0xA100},
    {key::INS, 0x9200, 0xA200},
    {key::DEL, 0x9300, 0xA300},
}};

// A cursor, editing or function key with xterm's modifier parameter.
Key apply_modifier(Key base, int param) {
  if (base == 0 || param <= 1) return base;
  const int mods = param - 1;
  const unsigned sc = key::scan(base);
  if (key::ascii(base) == 0 && sc >= 0x3B && sc <= 0x44) {  // F1..F10
    const unsigned n = sc - 0x3B;
    if (mods & MOD_ALT) return make_key(0x68 + n, 0);
    if (mods & MOD_CTRL) return make_key(0x5E + n, 0);
    if (mods & MOD_SHIFT) return make_key(0x54 + n, 0);
    return base;
  }
  if (base == 0x8500 || base == 0x8600) {  // F11, F12
    const unsigned n = sc - 0x85;
    if (mods & MOD_ALT) return make_key(0x8B + n, 0);
    if (mods & MOD_CTRL) return make_key(0x89 + n, 0);
    if (mods & MOD_SHIFT) return make_key(0x87 + n, 0);
    return base;
  }
  for (const NavKey& k : kNav) {
    if (k.plain != base) continue;
    if (mods & MOD_ALT) return k.alt;
    if (mods & MOD_CTRL) return k.ctrl;
    return base;
  }
  return base;
}

// The Alt form of a key that arrived after an extra Esc.
Key with_alt(Key k) { return apply_modifier(k, 1 + MOD_ALT); }

// A code point with modifiers, as sent by CSI 27;m;c~ and CSI c;m u.
Key modified_char(int code, int param) {
  const int mods = param > 1 ? param - 1 : 0;
  if (code < 0 || code > 0x10FFFF) return 0;
  if (code >= 0x80) {
    const int c = unicode_to_cp437(static_cast<char32_t>(code));
    return c >= 0x80 ? static_cast<Key>(c) : 0;
  }
  auto b = static_cast<unsigned char>(code);
  if (mods & MOD_ALT) return alt_byte_key(b);
  if ((mods & MOD_CTRL) && is_letter(b)) return byte_key(static_cast<unsigned char>(b & 0x1F));
  if ((mods & MOD_SHIFT) && b == 0x09) return key::SHIFT_TAB;
  if ((mods & MOD_SHIFT) && b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
  return byte_key(b);
}

// Keys of CSI n ~.
Key tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::HOME;
    case 2:
      return key::INS;
    case 3:
      return key::DEL;
    case 4:
    case 8:
      return key::END;
    case 5:
      return key::PGUP;
    case 6:
      return key::PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key::f(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return key::f(n - 11);
    case 23:
      return 0x8500;  // F11
    case 24:
      return 0x8600;  // F12
    // rxvt's Shift-F3..Shift-F10
    case 25:
    case 26:
      return make_key(0x56u + static_cast<unsigned>(n - 25), 0);
    case 28:
    case 29:
      return make_key(0x58u + static_cast<unsigned>(n - 28), 0);
    case 31:
    case 32:
    case 33:
    case 34:
      return make_key(0x5Au + static_cast<unsigned>(n - 31), 0);
    default:
      return 0;
  }
}

// Keys named by a final letter (CSI 1;m X and SS3 X).
Key letter_key(unsigned char f) {
  switch (f) {
    case 'A':
      return key::UP;
    case 'B':
      return key::DOWN;
    case 'C':
      return key::RIGHT;
    case 'D':
      return key::LEFT;
    case 'H':
      return key::HOME;
    case 'F':
      return key::END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return key::f(f - 'P' + 1);
    default:
      return 0;
  }
}

// Numeric parameters of a sequence; an empty one is -1. Sub-parameters
// (after ':') are dropped.
std::vector<int> parse_params(std::string_view p) {
  std::vector<int> out;
  int value = -1;
  bool sub = false;
  for (char c : p) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 1000000);
    }
  }
  out.push_back(value);
  return out;
}

Key csi_key(std::string_view params, unsigned char final) {
  if (!params.empty() &&
      (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return 0;  // private sequences (mouse, replies): nothing a key makes
  const std::vector<int> p = parse_params(params);
  const int first = p[0];
  const int mod = p.size() > 1 ? p[1] : 1;
  switch (final) {
    case '~':
      if (first == 27 && p.size() >= 3) return modified_char(p[2], p[1]);
      return apply_modifier(tilde_key(first), mod);
    case '^':  // rxvt: Ctrl
      return apply_modifier(tilde_key(first), 1 + MOD_CTRL);
    case '$':  // rxvt: Shift
      return apply_modifier(tilde_key(first), 1 + MOD_SHIFT);
    case '@':  // rxvt: Ctrl-Shift
      return apply_modifier(tilde_key(first), 1 + MOD_CTRL + MOD_SHIFT);
    case 'u':
      return modified_char(first, mod);
    case 'Z':
      return key::SHIFT_TAB;
    default:
      return apply_modifier(letter_key(final), mod);
  }
}

// Keys of SS3 X: the function keys and the keypad in application mode.
Key ss3_key(unsigned char f) {
  if (Key k = letter_key(f)) return k;
  if (f == 'M') return key::ENTER;
  if (f == 'X') return ascii_key('=');
  if (f >= 'j' && f <= 'y') return ascii_key(static_cast<unsigned char>('*' + (f - 'j')));
  return 0;
}

// One step of parsing: the bytes used (0 when more input is needed) and the
// key they make (0 for none).
struct Step {
  std::size_t used = 0;
  Key key = 0;
};

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
bool is_final(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

unsigned char at(std::string_view in, std::size_t i) { return static_cast<unsigned char>(in[i]); }

Step parse_escape(std::string_view in, bool timed_out);

// ESC [ ... : parameters, intermediates, one final byte.
Step parse_csi(std::string_view in, bool timed_out) {
  if (in.size() > 2 && in[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (in.size() == 3) return {timed_out ? 3u : 0u, 0};
    const unsigned char f = at(in, 3);
    if (f >= 'A' && f <= 'E') return {4, key::f(f - 'A' + 1)};
    return {is_final(f) ? 4u : 3u, 0};
  }
  std::size_t i = 2;
  while (i < in.size() && is_param(at(in, i))) ++i;
  const std::size_t params_end = i;
  while (i < in.size() && is_intermediate(at(in, i))) ++i;
  if (i == in.size()) return {timed_out || i >= MAX_SEQUENCE ? i : 0, 0};
  const unsigned char f = at(in, i);
  // A byte that cannot be in a sequence ends it unfinished; it is read afresh.
  if (!is_final(f)) return {i, 0};
  if (params_end != i) return {i + 1, 0};  // intermediates: no key of ours
  return {i + 1, csi_key(in.substr(2, params_end - 2), f)};
}

// ESC O [params] X
Step parse_ss3(std::string_view in, bool timed_out) {
  std::size_t i = 2;
  while (i < in.size() && is_param(at(in, i))) ++i;
  if (i == in.size()) return {timed_out || i >= MAX_SEQUENCE ? i : 0, 0};
  const unsigned char f = at(in, i);
  if (!is_final(f)) return {i, 0};
  const std::vector<int> p = parse_params(in.substr(2, i - 2));
  return {i + 1, apply_modifier(ss3_key(f), p.back())};
}

Step parse_escape(std::string_view in, bool timed_out) {
  if (in.size() == 1) return {timed_out ? 1u : 0u, timed_out ? key::ESC : Key{0}};
  const unsigned char c = at(in, 1);
  if (c == '[' || c == 'O') {
    // Esc and '[' or 'O' with nothing after them for a while: Alt with the key.
    if (in.size() == 2 && timed_out) return {2, alt_byte_key(c)};
    return c == '[' ? parse_csi(in, timed_out) : parse_ss3(in, timed_out);
  }
  if (c == ESC_BYTE) {
    // Esc before a whole sequence is Alt with that key; otherwise a plain Esc.
    if (in.size() == 2) return {timed_out ? 1u : 0u, timed_out ? key::ESC : Key{0}};
    const unsigned char n = at(in, 2);
    if (n != '[' && n != 'O') return {1, key::ESC};
    const Step inner = parse_escape(in.substr(1), timed_out);
    if (inner.used == 0) return {};
    if (inner.used == 2) return {1, key::ESC};  // the inner one was an Alt-[ / Alt-O guess
    return {inner.used + 1, with_alt(inner.key)};
  }
  if (c >= 0x80) return {1, key::ESC};
  return {2, alt_byte_key(c)};
}

// A byte of 0x80 or more: a UTF-8 character, or a meta byte (Alt + ASCII).
Step parse_high(std::string_view in, bool timed_out) {
  const unsigned char b = at(in, 0);
  std::size_t len = 0;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  }
  bool utf8 = len != 0;
  for (std::size_t i = 1; utf8 && i < len && i < in.size(); ++i) {
    if ((at(in, i) & 0xC0) != 0x80) utf8 = false;
    cp = cp << 6 | (at(in, i) & 0x3F);
  }
  if (utf8 && in.size() < len) {
    if (!timed_out) return {};
    utf8 = false;
  }
  if (utf8) {
    constexpr std::array<char32_t, 5> kMin = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {len, 0};
    const int c = unicode_to_cp437(cp);
    return {len, c >= 0x80 ? static_cast<Key>(c) : Key{0}};
  }
  const unsigned char low = b & 0x7F;
  if (is_letter(low) || (low >= '0' && low <= '9')) return {1, alt_byte_key(low)};
  return {1, 0};
}

Step parse_one(std::string_view in, bool timed_out) {
  const unsigned char b = at(in, 0);
  if (b == ESC_BYTE) return parse_escape(in, timed_out);
  if (b >= 0x80) return parse_high(in, timed_out);
  return {1, byte_key(b)};
}

}  // namespace

Key ascii_key(unsigned char c) {
  if (c < 32 || c > 126) return 0;
  return make_key(kScan[c - 32u], c);
}

void KeyParser::feed(std::string_view bytes, long long now_ms) {
  if (bytes.empty()) return;
  settle(now_ms);
  buffer_.append(bytes);
  last_input_ms_ = now_ms;
  parse(false);
}

std::vector<Key> KeyParser::poll(long long now_ms) {
  settle(now_ms);
  std::vector<Key> out(ready_.begin(), ready_.end());
  ready_.clear();
  return out;
}

std::optional<Key> KeyParser::next(long long now_ms) {
  settle(now_ms);
  if (ready_.empty()) return std::nullopt;
  const Key k = ready_.front();
  ready_.pop_front();
  return k;
}

int KeyParser::timeout_ms(long long now_ms) const {
  if (buffer_.empty()) return -1;
  const long long left = last_input_ms_ + ESC_TIMEOUT_MS - now_ms;
  return static_cast<int>(std::clamp<long long>(left, 0, ESC_TIMEOUT_MS));
}

void KeyParser::settle(long long now_ms) {
  if (!buffer_.empty() && now_ms - last_input_ms_ >= ESC_TIMEOUT_MS) parse(true);
}

void KeyParser::parse(bool timed_out) {
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    const Step step = parse_one(std::string_view(buffer_).substr(pos), timed_out);
    if (step.used == 0) break;
    pos += step.used;
    if (step.key != 0) ready_.push_back(step.key);
  }
  buffer_.erase(0, pos);
}

}  // namespace koram
