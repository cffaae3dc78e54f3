/*
 * Feeds KeyParser byte strings with made-up clock values and compares the key words that come out.
 * The table tests give each case to a fresh parser in one piece and read it after the Esc delay,
 * when whatever was still waiting has been settled. The later tests feed bytes in pieces and pick
 * the times themselves, to pin down what waits, for how long, and whether bytes make one key or
 * two. Time is just a number passed in, so no test sleeps.
 */
#include "platform/terminal/key_parse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace koram {
namespace {

// Four hex digits and a blank per key, so that a failed comparison prints 1E61 rather than a
// decimal number.
std::string hex(const std::vector<Key>& keys) {
  std::string out;
  for (Key k : keys) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X ", k);
    out += buf;
  }
  return out;
}

// Feeds everything at once and reads the keys after the Esc delay.
std::vector<Key> parse_all(const std::string& bytes) {
  KeyParser p;
  p.feed(bytes, 1000);
  std::vector<Key> keys = p.poll(1000 + KeyParser::ESC_TIMEOUT_MS + 10);
  // Once the time is up each parsing step uses at least one byte, so nothing may stay in the
  // buffer, not even an unfinished sequence.
  EXPECT_FALSE(p.pending());
  return keys;
}

// The US keyboard, key by key: unshifted and shifted characters of each key
// in scan code order.
TEST(KeyParserTest, EveryPrintableAsciiHasItsUsScanCode) {
  // Characters stand in keyboard order and the scan code rises by one for each: 'e' is third in
  // the row that starts at 0x10, so its code is 0x12, and 'E' shares it.
  struct Row {
    unsigned first_scan;
    const char* plain;
    const char* shifted;
  };
  const Row rows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
      {0x39, " ", ""},
  };
  int seen = 0;
  for (const Row& row : rows) {
    for (const char* s : {row.plain, row.shifted}) {
      unsigned scan = row.first_scan;
      for (const char* c = s; *c; ++c, ++scan) {
        const auto ch = static_cast<unsigned char>(*c);
        EXPECT_EQ(ascii_key(ch), static_cast<Key>(scan << 8 | ch)) << "'" << *c << "'";
        EXPECT_EQ(parse_all(std::string(1, *c)), std::vector<Key>{ascii_key(ch)});
        ++seen;
      }
    }
  }
  // 47 keys with two characters each and the space bar make 95, the whole range 32..126; a
  // character lost from the rows would show here.
  EXPECT_EQ(seen, 95);
  EXPECT_EQ(ascii_key('A'), 0x1E41);
  EXPECT_EQ(ascii_key('a'), 0x1E61);
  EXPECT_EQ(ascii_key('+'), 0x0D2B);
  EXPECT_EQ(ascii_key('-'), 0x0C2D);
  EXPECT_EQ(ascii_key('1'), 0x0231);
  EXPECT_EQ(ascii_key('@'), 0x0340);
  EXPECT_EQ(ascii_key('$'), 0x0524);
  EXPECT_EQ(ascii_key('&'), 0x0826);
  EXPECT_EQ(ascii_key(' '), 0x3920);
  // 0x1F and 0x7F are the bytes just outside the printable range on either side.
  EXPECT_EQ(ascii_key(0x1F), 0);
  EXPECT_EQ(ascii_key(0x7F), 0);
}

// An empty keys list means that the bytes must give no key at all.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(hex(parse_all(c.bytes)), hex(c.keys)) << c.what;
  }
}

// A Ctrl-letter keeps the scan code of its letter: byte 0x01 plus 0x60 is 'a', scan code 0x1E,
// which gives 0x1E01. The zero byte is built with a length because a plain literal would end
// before it.
TEST(KeyParserTest, ControlBytes) {
  run_cases({
      {"CR", "\r", {key::ENTER}},
      {"LF", "\n", {key::ENTER}},
      {"DEL", "\x7f", {key::BACKSPACE}},
      {"BS", "\x08", {key::BACKSPACE}},
      {"Tab", "\t", {key::TAB}},
      {"Ctrl-A", "\x01", {0x1E01}},
      {"Ctrl-D", "\x04", {key::CTRL_D}},
      {"Ctrl-S", "\x13", {key::CTRL_S}},
      {"Ctrl-Y", "\x19", {0x1519}},
      {"Ctrl-Z", "\x1a", {0x2C1A}},
      {"Ctrl-@", std::string(1, '\0'), {0x0300}},
      {"Ctrl-]", "\x1d", {0x1B1D}},
      {"text", "Ab 1", {0x1E41, 0x3062, 0x3920, 0x0231}},
  });
}

// The modifier parameter is one more than a sum of bits, 1 for Shift, 2 for Alt and 4 for Ctrl: in
// "1;5D" the 5 leaves 4, so Left becomes Ctrl-Left. Shift alone does not change a cursor key.
// Keypad letters count up from 'j' for '*', so 'k' is '+' and 'w', 13 further on, is '7'.
TEST(KeyParserTest, CursorAndEditingKeys) {
  run_cases({
      // xterm, normal and application cursor mode
      {"xterm Up", "\x1b[A", {key::UP}},
      {"xterm Down", "\x1b[B", {key::DOWN}},
      {"xterm Right", "\x1b[C", {key::RIGHT}},
      {"xterm Left", "\x1b[D", {key::LEFT}},
      {"xterm Home", "\x1b[H", {key::HOME}},
      {"xterm End", "\x1b[F", {key::END}},
      {"app Up", "\x1bOA", {key::UP}},
      {"app Left", "\x1bOD", {key::LEFT}},
      {"SS3 Home", "\x1bOH", {key::HOME}},
      {"SS3 End", "\x1bOF", {key::END}},
      // tmux, screen, Linux console
      {"CSI 1~ Home", "\x1b[1~", {key::HOME}},
      {"CSI 4~ End", "\x1b[4~", {key::END}},
      {"Ins", "\x1b[2~", {key::INS}},
      {"Del", "\x1b[3~", {key::DEL}},
      {"PgUp", "\x1b[5~", {key::PGUP}},
      {"PgDn", "\x1b[6~", {key::PGDN}},
      // rxvt
      {"rxvt Home", "\x1b[7~", {key::HOME}},
      {"rxvt End", "\x1b[8~", {key::END}},
      {"Shift-Tab", "\x1b[Z", {key::SHIFT_TAB}},
      // modifiers
      {"Shift-Up", "\x1b[1;2A", {key::UP}},
      {"Ctrl-Left", "\x1b[1;5D", {0x7300}},
      {"Ctrl-PgDn", "\x1b[6;5~", {0x7600}},
      {"Alt-Up", "\x1b[1;3A", {0x9800}},
      {"Esc Esc [A (Alt-Up)", "\x1b\x1b[A", {0x9800}},
      {"rxvt Ctrl-Home", "\x1b[7^", {0x7700}},
      {"rxvt Shift-Del", "\x1b[3$", {key::DEL}},
      {"keypad Enter", "\x1bOM", {key::ENTER}},
      {"keypad plus", "\x1bOk", {0x0D2B}},
      {"keypad 7", "\x1bOw", {0x0837}},
  });
}

TEST(KeyParserTest, FunctionKeys) {
  std::vector<Case> cases;
  const char* ss3 = "PQRS";
  // The numbers skip 16, so F5 is 15 but F6 is 17; the index is n - 1.
  const int tilde[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  for (int n = 1; n <= 10; ++n) {
    const std::string t = "\x1b[" + std::to_string(tilde[n - 1]);
    cases.push_back({"CSI n~", t + "~", {key::f(n)}});
    cases.push_back({"CSI n;3~ (Alt)", t + ";3~", {key::alt_f(n)}});
    cases.push_back({"Esc CSI n~ (Alt)", "\x1b" + t + "~", {key::alt_f(n)}});
    // The final letters P to S name just F1 to F4.
    if (n <= 4) {
      cases.push_back({"SS3", std::string("\x1bO") + ss3[n - 1], {key::f(n)}});
      cases.push_back({"CSI 1;3 P (Alt)", std::string("\x1b[1;3") + ss3[n - 1], {key::alt_f(n)}});
      cases.push_back({"Esc SS3 (Alt)", std::string("\x1b\x1bO") + ss3[n - 1], {key::alt_f(n)}});
    }
    // The Linux console form covers F1 to F5 with the letters A to E.
    if (n <= 5) {
      const std::string linux = std::string("\x1b[[") + static_cast<char>('A' + n - 1);
      cases.push_back({"Linux console", linux, {key::f(n)}});
      cases.push_back({"Esc + Linux console (Alt)", "\x1b" + linux, {key::alt_f(n)}});
    }
  }
  // The loop expects what key::f and key::alt_f return, and the parser uses key::f as well, so
  // these cases fix the actual numbers.
  cases.push_back({"F1 value", "\x1bOP", {0x3B00}});
  cases.push_back({"F10 value", "\x1b[21~", {0x4400}});
  cases.push_back({"Alt-F1 value", "\x1b[1;3P", {0x6800}});
  cases.push_back({"Alt-F10 value", "\x1b[21;3~", {0x7100}});
  cases.push_back({"Shift-F1", "\x1b[1;2P", {0x5400}});
  cases.push_back({"Ctrl-F10", "\x1b[21;5~", {0x6700}});
  cases.push_back({"F11", "\x1b[23~", {0x8500}});
  // The 9 leaves 8, the Meta bit, which counts as Alt.
  cases.push_back({"Meta-F1 as Alt", "\x1b[1;9P", {0x6800}});
  run_cases(cases);
}

// Alt keeps the scan code and drops the character, so z gives 0x2C00, while digits have codes of
// their own from 0x78 for '1'. A meta byte is the ASCII character with the top bit set: 0xE8
// without it is 'h'. The literals are split before a digit because "\x1b1" would be read as one
// longer hex escape.
TEST(KeyParserTest, AltKeys) {
  run_cases({
      {"Esc h", "\x1bh", {key::ALT_H}},
      {"Esc H", "\x1bH", {key::ALT_H}},
      {"Esc t", "\x1bt", {key::ALT_T}},
      {"Esc u", "\x1bu", {key::ALT_U}},
      {"Esc z", "\x1bz", {0x2C00}},
      {"Esc 1",
       "\x1b"
       "1",
       {0x7800}},
      {"Esc 0",
       "\x1b"
       "0",
       {0x8100}},
      {"Esc -", "\x1b-", {0x8200}},
      {"Esc DEL", "\x1b\x7f", {0x0E00}},
      {"meta h", "\xe8", {key::ALT_H}},
      {"meta T", "\xd4", {key::ALT_T}},
      {"meta z", "\xfa", {0x2C00}},
      {"meta 5", "\xb5", {0x7C00}},
      {"two Alt letters", "\x1bh\x1bt", {key::ALT_H, key::ALT_T}},
      {"Esc [ alone is Alt-[", "\x1b[", {0x1A00}},
      {"Esc O alone is Alt-O", "\x1bO", {0x1800}},
      {"xterm modifyOtherKeys Alt-h", "\x1b[27;3;104~", {key::ALT_H}},
      {"CSI u Ctrl-d", "\x1b[100;5u", {key::CTRL_D}},
      {"CSI u Esc", "\x1b[27u", {key::ESC}},
  });
}

// A character beyond ASCII gives its code page 437 byte with scan code 0. The letter after a
// swallowed character shows that exactly its bytes were taken. The overlong case is '/' (0x2F)
// spread over three bytes, which is dropped because three bytes must encode at least 0x800.
TEST(KeyParserTest, Utf8TextBecomesCp437) {
  run_cases({
      {"e acute", "\xc3\xa9", {0x0082}},
      {"box double horizontal", "\xe2\x95\x90", {0x00CD}},
      {"no CP437 glyph",
       "\xe2\x82\xac"
       "a",
       {0x1E61}},
      {"emoji swallowed",
       "\xf0\x9f\x98\x80"
       "b",
       {0x3062}},
      {"overlong swallowed",
       "\xe0\x80\xaf"
       "c",
       {0x2E63}},
  });
}

// The letter that follows a sequence shows where the swallowing stops. A byte that cannot belong
// to a sequence, such as Esc or CR, ends it without a key and is then read afresh, so "\x1b[12"
// vanishes and the "\x1b[B" behind it is still Down. The text between the paste marks comes
// through as ordinary keys.
TEST(KeyParserTest, UnknownSequencesAreSwallowedWhole) {
  run_cases({
      {"unknown tilde", "\x1b[99~a", {0x1E61}},
      {"SGR mouse report",
       "\x1b[<0;10;20M"
       "x",
       {0x2D78}},
      {"device attributes reply", "\x1b[?1;2c", {}},
      {"bracketed paste marks", "\x1b[200~q\x1b[201~", {0x1071}},
      {"intermediate byte",
       "\x1b[1 q"
       "y",
       {0x1579}},
      {"unknown SS3",
       "\x1bOz"
       "a",
       {0x1E61}},
      {"unknown Linux console",
       "\x1b[[Z"
       "a",
       {0x1E61}},
      {"cut by a new sequence", "\x1b[12\x1b[B", {key::DOWN}},
      {"cut by a control byte", "\x1b[1\r", {key::ENTER}},
      {"overlong sequence", "\x1b[" + std::string(40, '1') + "~a", {0x1E61}},
      {"unfinished at timeout", "\x1b[15;", {}},
      {"stray continuation byte",
       "\x80"
       "a",
       {0x1E61}},
  });
}

TEST(KeyParserTest, LoneEscWaitsForTheTimeout) {
  KeyParser p;
  p.feed("\x1b", 0);
  EXPECT_TRUE(p.poll(10).empty());
  EXPECT_TRUE(p.pending());
  // Fed at 0 with a delay of 50, the Esc has 40 left at time 10; one millisecond before the limit
  // it is still held back.
  EXPECT_EQ(p.timeout_ms(10), 40);
  EXPECT_TRUE(p.poll(49).empty());
  EXPECT_EQ(hex(p.poll(60)), hex({key::ESC}));
  EXPECT_FALSE(p.pending());
  EXPECT_EQ(p.timeout_ms(60), -1);
}

TEST(KeyParserTest, EscThenSequenceWithinTimeoutIsOneKey) {
  KeyParser p;
  p.feed("\x1b", 0);
  p.feed("[A", 10);
  EXPECT_EQ(hex(p.poll(10)), hex({key::UP}));

  // A sequence split over several reads, each soon after the last.
  KeyParser q;
  // The delay counts from the latest bytes, not the first: at 70 the sequence is older than 50,
  // but its last piece came at 60, so it goes on waiting.
  q.feed("\x1b[", 0);
  q.feed("1", 30);
  q.feed("5;3", 60);
  EXPECT_TRUE(q.poll(70).empty());
  q.feed("~", 80);
  EXPECT_EQ(hex(q.poll(80)), hex({key::alt_f(5)}));
}

TEST(KeyParserTest, EscThenLetterAfterTimeoutIsTwoKeys) {
  KeyParser p;
  p.feed("\x1b", 0);
  // feed settles what has timed out before it adds new bytes; otherwise the old Esc and this h
  // would join into Alt-H.
  p.feed("h", 70);  // no poll in between: the Esc had timed out already
  EXPECT_EQ(hex(p.poll(70)), hex({key::ESC, 0x2368}));

  KeyParser q;
  q.feed("\x1b", 0);
  q.feed("h", 20);
  EXPECT_EQ(hex(q.poll(20)), hex({key::ALT_H}));
}

// Two Escs have to wait, since a '[' or 'O' could still make them Alt with a cursor or function
// key. An h rules that out, so the first Esc stands alone and the second joins the h. Waiting ends
// at exactly 50, not after it.
TEST(KeyParserTest, DoubleEscIsTwoEscs) {
  EXPECT_EQ(hex(parse_all("\x1b\x1b")), hex({key::ESC, key::ESC}));
  EXPECT_EQ(hex(parse_all("\x1b\x1bh")), hex({key::ESC, key::ALT_H}));

  KeyParser p;
  p.feed("\x1b\x1b", 0);
  EXPECT_TRUE(p.poll(20).empty());
  EXPECT_EQ(hex(p.poll(50)), hex({key::ESC, key::ESC}));
}

TEST(KeyParserTest, MetaByteWaitsLikeAUtf8Lead) {
  // 0xE8 is meta-h but also starts a three-byte UTF-8 character.
  KeyParser p;
  p.feed("\xe8", 0);
  EXPECT_TRUE(p.poll(10).empty());
  EXPECT_EQ(hex(p.poll(60)), hex({key::ALT_H}));

  // The rest of the character arrives in time, so the bytes make one box-drawing character; left
  // alone, 0xE2 would have settled as Alt-b.
  KeyParser q;
  q.feed("\xe2\x95", 0);
  q.feed("\x91", 5);
  EXPECT_EQ(hex(q.poll(5)), hex({0x00BA}));
}

TEST(KeyParserTest, NextTakesOneKeyAtATime) {
  KeyParser p;
  p.feed("ab\x1b", 0);
  EXPECT_EQ(p.next(0), std::optional<Key>(0x1E61));
  EXPECT_EQ(p.next(0), std::optional<Key>(0x3062));
  // The trailing Esc is still waiting and must not be handed out early; at 50 next settles it by
  // itself, with no poll before it.
  EXPECT_EQ(p.next(0), std::nullopt);
  EXPECT_EQ(p.next(50), std::optional<Key>(key::ESC));
}

}  // namespace
}  // namespace koram
