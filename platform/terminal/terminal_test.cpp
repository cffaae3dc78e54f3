/*
 * Checks the terminal back end on two levels. The style, pair and TERM tests call plain functions;
 * the fixture tests run a TerminalBackend on the slave side of a pseudo-terminal, while Pty plays
 * the person at the other side. Typed bytes go in through the master and a reader thread collects
 * what is drawn, so tests wait for text with a time limit instead of looking once. A resize takes
 * two steps, the new size and then a raised SIGWINCH. A back end is declared after its Pty, and so
 * is destroyed first, while the terminal is still open.
 */
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

// Curses colour numbers, to keep the table readable.
enum { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE };

struct StyleCase {
  std::uint8_t attr;
  ColourDepth depth;
  CellStyle want;
};

TEST(CellStyleTest, ColourAndMonochromeLooks) {
  using D = ColourDepth;
  // Each want gives fg, bg, bold, underline, reverse and invisible in that order, and what is left
  // out keeps its default, so {} is plain white on black. For 0x4E the foreground is 14: its low
  // bits 6 map to curses 3 (yellow), the bright bit adds 8, and background 4 maps to 1 (red). In
  // mono the colours stay at their defaults; 0x88 is invisible because only the bits in 0x77
  // decide that, and the bright bit is not among them.
  const StyleCase cases[] = {
      // DOS blue is curses blue, DOS red is curses red: bits 0 and 2 swap.
      {0x07, D::sixteen, {WHITE, BLACK}},
      {0x01, D::sixteen, {BLUE, BLACK}},
      {0x04, D::sixteen, {RED, BLACK}},
      {0x03, D::sixteen, {CYAN, BLACK}},
      {0x06, D::sixteen, {YELLOW, BLACK}},
      {0x05, D::sixteen, {MAGENTA, BLACK}},
      {0x1F, D::sixteen, {WHITE + 8, BLUE}},
      {0x4E, D::sixteen, {YELLOW + 8, RED}},
      {0x30, D::sixteen, {BLACK, CYAN}},
      {0x08, D::sixteen, {BLACK + 8, BLACK}},
      {0x9E, D::sixteen, {YELLOW + 8, BLUE}},  // blink bit ignored
      {0xF0, D::sixteen, {BLACK, WHITE}},
      // Eight colours: bright foregrounds become bold.
      {0x1F, D::eight, {WHITE, BLUE, true}},
      {0x4E, D::eight, {YELLOW, RED, true}},
      {0x17, D::eight, {WHITE, BLUE}},
      {0x6C, D::eight, {RED, YELLOW, true}},
      // A monochrome adapter.
      {0x07, D::mono, {}},
      {0x70, D::mono, {WHITE, BLACK, false, false, true}},
      {0x01, D::mono, {WHITE, BLACK, false, true}},
      {0x09, D::mono, {WHITE, BLACK, true, true}},
      {0x0F, D::mono, {WHITE, BLACK, true}},
      {0x00, D::mono, {WHITE, BLACK, false, false, false, true}},
      {0x88, D::mono, {WHITE, BLACK, false, false, false, true}},
      {0x1E, D::mono, {WHITE, BLACK, true}},
      {0x47, D::mono, {}},
  };
  for (const StyleCase& c : cases) {
    const CellStyle got = cell_style(c.attr, c.depth);
    EXPECT_EQ(got, c.want) << "attr " << std::hex << int{c.attr} << " depth "
                           << static_cast<int>(c.depth) << ": fg " << std::dec << got.fg << " bg "
                           << got.bg << " bold " << got.bold << " underline " << got.underline
                           << " reverse " << got.reverse << " invisible " << got.invisible;
  }
}

TEST(CellStyleTest, ColourPairsAreDistinctAndFitTheTerminal) {
  for (auto [depth, colours] : {std::pair{ColourDepth::sixteen, 16}, {ColourDepth::eight, 8}}) {
    std::set<int> pairs;
    // Stops below 128 because bit 7, the blink bit, does not affect the style. With sixteen
    // colours 0x1F gives (4 * 16 + 15) ^ 7 = 72.
    for (int attr = 0; attr < 128; ++attr) {
      const CellStyle st = cell_style(static_cast<std::uint8_t>(attr), depth);
      const int pair = colour_pair(st, depth);
      EXPECT_GE(pair, 0);
      EXPECT_LT(pair, 8 * colours);
      pairs.insert(pair);
    }
    // With sixteen colours each of the 128 attributes has its own pair. With eight, a bright
    // foreground shares the pair of its dark form and differs only in bold, which leaves 64.
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(8 * colours));
    EXPECT_EQ(colour_pair(cell_style(0x07, depth), depth), 0);
  }
  EXPECT_EQ(colour_pair(cell_style(0x1F, ColourDepth::mono), ColourDepth::mono), 0);
}

using test_support::ScopedEnv;

TEST(TerminalAvailableTest, NeedsAUsableTerm) {
  {
    // The descriptors are tested before TERM, so the answer is false whether or not the tests
    // themselves run on a terminal.
    ScopedEnv term("TERM", nullptr);
    EXPECT_FALSE(terminal_available());
  }
  {
    ScopedEnv term("TERM", "dumb");
    EXPECT_FALSE(terminal_available());
  }
}

// What keeps a terminal type from being drawn on is said with the TERM to try.
TEST(TerminalAvailableTest, SaysWhyATerminalTypeCannotBeDrawnOn) {
  // An empty why means the type can be drawn on. An unknown name fails in the database lookup,
  // while "dumb" is found there and refused afterwards.
  const struct {
    const char* term;
    std::string why;
  } cases[] = {
      {"xterm-256color", ""},
      {"no-such-terminal",
       "the terminal type \"no-such-terminal\" is not known; try TERM=xterm-256color"},
      {"dumb", "the terminal type \"dumb\" cannot place the cursor; try TERM=xterm-256color"},
      {"", "TERM is not set; try TERM=xterm-256color"},
      {nullptr, "TERM is not set; try TERM=xterm-256color"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_type_problem(c.term), c.why) << c.why;
}

// A pseudo-terminal whose far end the test reads and types into.
class Pty {
 public:
  Pty(int rows, int cols) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. When a step before the slave is opened fails, slave_ stays -1, which is what ok()
    // tests.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    resize(rows, cols);
    reader_ = std::thread([this] { read_loop(); });
  }
  ~Pty() {
    // The reader uses master_, so it must be joined before the descriptor is closed. It sees stop_
    // after at most one 10 ms poll.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }

  // The kernel signals a size change only to the foreground group of that terminal, which the test
  // process is not in, so callers raise SIGWINCH themselves.
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(slave_, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the terminal was sent so far; cleared by take_output().
  std::string take_output() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    // The swap leaves output_ empty, so a later wait_for() finds only what was sent after this
    // call.
    out.swap(output_);
    return out;
  }
  // How many typed bytes wait at the program's end, not yet read.
  int typed_waiting() const {
    // With the terminal in raw mode each byte counts at once; in line mode, bytes would not count
    // before the end of a line. A failure gives -1, which wait_typed() takes as not there yet.
    int waiting = 0;
    if (::ioctl(slave_, FIONREAD, &waiting) != 0) return -1;
    return waiting;
  }
  // Waits (two seconds at most) until n typed bytes wait at the program's end.
  bool wait_typed(int n) const {
    for (int i = 0; i < 200; ++i) {
      if (typed_waiting() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (two seconds at most) until the output holds text.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      {
        // The lock is released before the sleep, or the reader could not add the text being waited
        // for. The whole collected output is searched, so text split over two reads is still
        // found.
        std::lock_guard<std::mutex> lock(mutex_);
        if (output_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  // Keeps emptying the master, since a full terminal buffer would block the back end in its
  // writes. The lock is taken only after read(), for the append.
  void read_loop() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  // Guards output_, which the reader and the test thread share.
  std::mutex mutex_;
  std::string output_;
};

class TerminalBackendTest : public ::testing::Test {
 protected:
  ScopedEnv term_{"TERM", "xterm-256color"};
  // ncurses prefers LINES and COLUMNS to the size the terminal reports, so values from the
  // caller's shell would hide the size given to Pty.
  ScopedEnv lines_{"LINES", nullptr};
  ScopedEnv columns_{"COLUMNS", nullptr};
};

TEST_F(TerminalBackendTest, DrawsGlyphsAndSendsOnlyChanges) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;
  EXPECT_EQ(t->depth(), ColourDepth::sixteen);

  Screen s;
  s.clear(0x07);
  // Code page 437 bytes, not UTF-8. The cast to std::uint8_t below matters where char is signed
  // and 0xFB would be negative.
  const std::string glyphs = "\x02\x19\xFB\xCD\xBA";
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    s.at(3, static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(glyphs[i]), 0x1F};
  t->present(s);
  EXPECT_TRUE(pty.wait_for("☻↓√═║")) << pty.take_output();
  pty.take_output();

  t->present(s);  // nothing changed: nothing sent
  s.at(10, 20) = Cell{'Z', 0x07};
  t->present(s);
  ASSERT_TRUE(pty.wait_for("Z"));
  const std::string out = pty.take_output();
  EXPECT_LT(out.size(), 64u) << out;  // a full screen is thousands of bytes
  // 0xE2 is the first UTF-8 byte of all five glyphs, so finding none shows that row 3 was left
  // alone.
  EXPECT_EQ(out.find("\xE2"), std::string::npos) << "glyphs sent again";

  t->shutdown();
  // The sequence with which xterm-256color leaves the alternate screen; endwin() sends it.
  EXPECT_TRUE(pty.wait_for("\033[?1049l")) << "alternate screen not left";
}

TEST_F(TerminalBackendTest, ReadsKeysAndTellsEscFromSequences) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  termios before{};
  // Read before open(), which switches to raw input and would spoil the comparison at the end.
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;

  // Four keys in one write: the Up sequence, a plain a, Alt-H as Esc and h, and F1. The parser has
  // to find the borders itself.
  pty.type("\x1b[Aa\x1bh\x1bOP");
  EXPECT_EQ(t->take_key(), key::UP);
  // A key word holds the scan code in the high byte and the character in the low one: 0x1E and
  // 0x61, the letter a.
  EXPECT_EQ(t->take_key(), 0x1E61);
  EXPECT_EQ(t->take_key(), key::ALT_H);
  EXPECT_EQ(t->take_key(), key::F1);
  EXPECT_FALSE(t->wait_key(0));

  pty.type("\x1b");
  // A lone Esc becomes a key only when the parser's delay has run out with nothing after it.
  // wait_key() shortens its poll to that delay, so 2000 ms is just an upper limit.
  EXPECT_TRUE(t->wait_key(2000));
  EXPECT_EQ(t->take_key(), key::ESC);

  t->shutdown();
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The runs over all areas look for a waiting key between areas with a check
// that does not block; what was typed during the work must be waiting there.
TEST_F(TerminalBackendTest, KeysTypedDuringWorkWaitForTheNextCheck) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;

  struct Case {
    const char* typed;
    Key key;
  };
  for (const Case& c : {Case{"\x1b", key::ESC}, Case{"\x1b[B", key::DOWN}, Case{"x", 0x2D78}}) {
    pty.type(c.typed);
    // The work ends once all that was typed has reached the terminal.
    ASSERT_TRUE(pty.wait_typed(static_cast<int>(std::string_view(c.typed).size())));
    // Even with timeout 0 the terminal is polled once before false can be answered. For the lone
    // Esc that poll reads the byte, the parser then reports a delay to settle, and the loop waits
    // it out and answers true.
    EXPECT_TRUE(t->wait_key(0)) << c.key;
    EXPECT_EQ(t->take_key(), c.key);
    EXPECT_FALSE(t->wait_key(0));
  }
}

TEST_F(TerminalBackendTest, KeysTypedAtTheNoticeAreThrownAway) {
  // One row short of the 25 needed, which is enough to bring up the notice.
  Pty pty(24, 80);
  ASSERT_TRUE(pty.ok());
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;
  Screen s;
  s.clear(0x07);
  s.at(0, 0) = Cell{0x02, 0x07};
  t->present(s);
  ASSERT_TRUE(pty.wait_for(TERMINAL_TOO_SMALL));

  // Esc then Enter would answer the hidden quit question.
  pty.type("\x1b\r");
  ASSERT_TRUE(pty.wait_typed(2));
  // False comes only when the time is up and no half-read sequence is left, so the Esc has been
  // settled and dropped by then.
  EXPECT_FALSE(t->wait_key(200));
  EXPECT_EQ(pty.typed_waiting(), 0);  // read, and thrown away

  // The size must change before the signal: the back end asks for the size when it handles the
  // resize, and would otherwise still find 24 rows.
  pty.resize(25, 80);
  std::raise(SIGWINCH);
  // No key comes, but the wait itself handles the resize and draws the screen kept from the last
  // present().
  EXPECT_FALSE(t->wait_key(100));
  EXPECT_TRUE(pty.wait_for("☻"));
  pty.type("a");
  EXPECT_TRUE(t->wait_key(2000));
  EXPECT_EQ(t->take_key(), 0x1E61);
}

// The notice says the terminal's size and what to do: where quitting is
// offered, Esc is read as key::QUIT; elsewhere it is thrown away like any key.
TEST_F(TerminalBackendTest, NoticeSaysTheSizeAndEscQuitsOnlyWhereOffered) {
  Pty pty(20, 60);
  ASSERT_TRUE(pty.ok());
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;
  Screen s;
  s.clear(0x07);

  t->present(s);
  // The line has 53 characters and so fits in 60 columns; a narrower terminal would break it at a
  // blank and the search would fail.
  ASSERT_TRUE(pty.wait_for("KORAM needs an 80 x 25 terminal; this one is 60 x 20."));
  ASSERT_TRUE(pty.wait_for(RESIZE_TO_GO_ON));
  pty.type("\x1b");
  ASSERT_TRUE(pty.wait_typed(1));
  EXPECT_FALSE(t->wait_key(300));

  t->offer_quit_when_too_small(true);
  // The offer only sets a flag. present() sees that the notice shown says something else and
  // writes it again, though the screen is the same.
  t->present(s);
  // Only what differs from the notice before is sent.
  ASSERT_TRUE(pty.wait_for("press Esc to quit"));
  pty.type("x\x1b[A");  // other keys, a sequence among them, do not quit
  ASSERT_TRUE(pty.wait_typed(4));
  EXPECT_FALSE(t->wait_key(300));
  pty.type("\x1b");
  ASSERT_TRUE(t->wait_key(2000));
  EXPECT_EQ(t->take_key(), key::QUIT);
  EXPECT_FALSE(t->wait_key(100));
}

TEST_F(TerminalBackendTest, SmallTerminalShowsNoticeUntilResized) {
  Pty pty(20, 60);
  ASSERT_TRUE(pty.ok());
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;

  Screen s;
  s.clear(0x07);
  s.at(0, 0) = Cell{0x02, 0x07};
  t->present(s);
  EXPECT_TRUE(pty.wait_for(TERMINAL_TOO_SMALL));
  // Throws away the notice, so the text awaited below is looked for only in what the resize sends.
  pty.take_output();

  pty.resize(25, 80);
  std::raise(SIGWINCH);
  EXPECT_FALSE(t->wait_key(100));
  EXPECT_TRUE(pty.wait_for("☻"));
}

TEST_F(TerminalBackendTest, RefusesWhatItCannotDrawOn) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  std::string err;
  {
    // Here newterm() fails after the signal handlers are in place; start() removes them again and
    // takes its message from terminal_type_problem().
    ScopedEnv term("TERM", "no-such-terminal");
    EXPECT_FALSE(TerminalBackend::open(&err, pty.slave(), pty.slave()));
    EXPECT_EQ(err, "the terminal type \"no-such-terminal\" is not known; try TERM=xterm-256color");
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A pipe is refused by the first test in start(), before any terminal setting or handler is
  // touched.
  EXPECT_FALSE(TerminalBackend::open(&err, fds[0], fds[1]));
  EXPECT_EQ(err, "standard input and output must be a terminal");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(TerminalBackendTest, SuspendHandsTheTerminalBack) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  std::string err;
  auto t = TerminalBackend::open(&err, pty.slave(), pty.slave());
  ASSERT_TRUE(t) << err;
  Screen s;
  s.clear(0x07);
  s.at(1, 1) = Cell{0xFB, 0x07};
  t->present(s);
  ASSERT_TRUE(pty.wait_for("√"));

  t->suspend();
  termios during{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &during), 0);
  EXPECT_EQ(during.c_lflag, before.c_lflag);
  // Drops the √ already seen. The one awaited below can come only after resume(), which has the
  // whole terminal painted again although s has not changed.
  pty.take_output();

  t->resume();
  t->present(s);
  EXPECT_TRUE(pty.wait_for("√")) << "screen not drawn again";
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  // Raw input is back: no line editing, no echo, and Ctrl-C arrives as a byte instead of a signal.
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

}  // namespace
}  // namespace koram
