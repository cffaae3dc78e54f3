/*
 * Checks the console functions against a headless back end, which records bells, monochrome mode,
 * suspension and shown cells for the tests to read. The tests share process-wide state: the
 * installed back end, screen() and the monochrome setting. The first test needs no back end
 * installed, and those that turn monochrome on turn it off again before they end.
 */
#include "platform/terminal/console.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

TEST(Console, WithoutABackEndNothingWaits) {
  ASSERT_FALSE(console_started());
  test_clock_install(0);
  EXPECT_EQ(read_key(), key::ESC);
  EXPECT_FALSE(key_waiting());
  // Without a back end only a positive timeout sleeps, so -1 returns at once and adds nothing to
  // the 1000 ms checked below.
  EXPECT_FALSE(wait_for_key(-1));
  EXPECT_FALSE(wait_for_key(1000));
  EXPECT_EQ(now_ms(), 1000);  // a countdown still takes its time
  test_clock_remove();
  ring_bell();
  flush_screen();
  EXPECT_EQ(with_terminal_released([] { return 7; }), 7);
}

class ShutdownCounter : public HeadlessBackend {
 public:
  explicit ShutdownCounter(int& count) : count_(count) {}
  void shutdown() override { ++count_; }

 private:
  // Refers to the test's own counter, because console_stop() destroys the back end before the
  // count is read.
  int& count_;
};

TEST(Console, StartClearsTheScreenAndStopShutsDownOnce) {
  screen().at(5, 5) = Cell{'x', 0x4F};
  int shutdowns = 0;
  console_start(std::make_unique<ShutdownCounter>(shutdowns));
  EXPECT_TRUE(console_started());
  EXPECT_EQ(screen().at(5, 5), (Cell{' ', 0x07}));
  console_stop();
  console_stop();
  EXPECT_EQ(shutdowns, 1);
  EXPECT_FALSE(console_started());
  EXPECT_EQ(console_backend(), nullptr);
}

TEST(Console, ForwardsBellAndMonochrome) {
  HeadlessConsole console;
  ring_bell();
  ring_bell();
  set_monochrome(true);
  EXPECT_EQ(console->bells(), 2);
  EXPECT_TRUE(console->monochrome());
  set_monochrome(false);
  EXPECT_FALSE(console->monochrome());
}

// NO_COLOR, set and not empty, draws as "Monitor type: MONO" does.
TEST(Console, NoColorInTheEnvironmentDrawsInMonochrome) {
  // Only emptiness counts, not the value, so "0" asks for monochrome just as "1" does.
  const struct {
    const char* value;
    bool mono;
  } cases[] = {{"1", true}, {"0", true}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    test_support::ScopedEnv env("NO_COLOR", c.value);
    HeadlessConsole console;
    EXPECT_EQ(console->monochrome(), c.mono) << (c.value ? c.value : "unset");
    // Turning the setting off must not override the environment, since either one alone is enough
    // for monochrome.
    set_monochrome(false);
    EXPECT_EQ(console->monochrome(), c.mono) << (c.value ? c.value : "unset");
    EXPECT_EQ(highlight_attr(0x1E, 0x4F), c.mono ? 0x70 : 0x4F) << (c.value ? c.value : "unset");
    set_monochrome(true);
    EXPECT_TRUE(console->monochrome());
    set_monochrome(false);
  }
}

TEST(Console, MonochromeHighlightNeverLooksLikeTheNormalText) {
  HeadlessConsole console;
  struct Case {
    std::uint8_t normal, hilite, colour, mono;
  };
  const Case cases[] = {
      {0x1E, 0x4F, 0x4F, 0x70},  // the list colours: bold white both in mono
      {0x17, 0x47, 0x47, 0x70},  // plain both
      {0x07, 0x0F, 0x0F, 0x0F},  // plain and bold: told apart already
      {0x1E, 0x70, 0x70, 0x70},  // already reverse
      {0x70, 0x70, 0x70, 0x07},  // over reversed text: plain
      {0x07, 0x09, 0x09, 0x09},  // plain and underlined bold
  };
  for (const Case& c : cases) {
    set_monochrome(false);
    EXPECT_EQ(highlight_attr(c.normal, c.hilite), c.colour) << std::hex << int{c.normal};
    set_monochrome(true);
    EXPECT_EQ(highlight_attr(c.normal, c.hilite), c.mono) << std::hex << int{c.normal};
  }
  // The setting lives in the console, not in the back end, and would carry over into later tests.
  set_monochrome(false);
}

TEST(Console, TerminalReleasedForTheProgramAndRedrawnAfter) {
  HeadlessConsole console;
  screen().at(0, 0).ch = 'Q';  // drawn but not yet shown
  bool suspended_during_run = false;
  int result = with_terminal_released([&] {
    suspended_during_run = console->suspended();
    return 3;
  });
  EXPECT_EQ(result, 3);
  EXPECT_TRUE(suspended_during_run);
  EXPECT_FALSE(console->suspended());
  // Nothing presents the screen explicitly here; the Q is shown by ResumeGuard, which calls
  // present() after resume().
  EXPECT_EQ(console->shown().at(0, 0).ch, 'Q');

  EXPECT_THROW(with_terminal_released([]() -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_FALSE(console->suspended());
  // One resume for each run: the second comes from the guard's destructor while the exception
  // unwinds.
  EXPECT_EQ(console->resumes(), 2);

  // Text for the terminal is written only while another program has it.
  write_released("not now");
  with_terminal_released([] {
    write_released("Type it\n");
    return 0;
  });
  // The console forwards both texts, so it is the back end that drops the one sent while not
  // suspended.
  EXPECT_EQ(console->released_text(), "<clear>Type it\n");
}

}  // namespace
}  // namespace koram
