// The main menu's "Lists for callers" window on the headless back end: the
// format and the output asked for, the export run with each area shown, the
// answers kept for the next time, Esc writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "frame/lists_for_callers.h"
#include "frame/main_menu.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/export/export_bbs.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test_support::k;
using test_support::RecordingConsole;
using test_support::whole_screen;

// Drives the main menu with scripted keys and judges the result from recorded screens and from the
// files left on disk. The fixture builds two areas and hands them to the workspace; each test
// queues its whole key script, lets the menu run to its end, then looks back. Screens are found
// either by the index of a key or by searching those presented during the run.
std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(k(c));
  return keys;
}

class ListsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    bbs.add_area("Utilities", "TOOL.ZIP        0,100  12-18-26  A tool\r\n\x1a");
    bbs.add_area("Games", "GAME.ZIP        0,200  12-17-26  A game\r\n\x1a");
    // The table is moved out of the fixture, so both areas have to be added before this; their
    // order makes Utilities area 1 and Games area 2.
    work.areas = std::move(bbs.areas());
    // Without this, presented() would have no screens to search.
    console_->keep_presented = true;
  }

  // Queues every key before the menu starts, so a script must end with one that makes the menu
  // return, here 'c' for MENU_CONFIGURE.
  int run(const std::vector<Key>& keys) {
    for (Key key : keys) console_->push_keys({key});
    return main_menu(work);
  }

  bool presented(const std::string& text) const {
    for (const Screen& s : console_->presented)
      if (whole_screen(s).find(text) != std::string::npos) return true;
    return false;
  }

  test::ExportBbs bbs;
  RecordingConsole console_;
  Workspace work;
};

TEST_F(ListsWindow, WritesTheFormatAskedForAndKeepsTheAnswers) {
  // Ctrl-Y goes before each answer so that the typed text replaces what the field held.
  std::vector<Key> keys{k('L'), key::CTRL_Y};
  for (Key key : typed("json")) keys.push_back(key);
  keys.insert(keys.end(), {key::ENTER, key::CTRL_Y});
  for (Key key : typed("lists.json")) keys.push_back(key);
  keys.insert(keys.end(), {key::ENTER, k(' '), k('c')});
  EXPECT_EQ(run(keys), MENU_CONFIGURE);

  // The window as the output was typed, then the areas as they were read.
  const std::string asked = whole_screen(console_.at_key(12));
  EXPECT_NE(asked.find("[ Lists for callers ]"), std::string::npos) << asked;
  EXPECT_NE(asked.find("json"), std::string::npos) << asked;
  EXPECT_TRUE(presented("Area 1 (1 of 2)"));
  EXPECT_TRUE(presented("Area 2 (2 of 2)"));
  // The last two keys are the space and 'c'; the result is on screen when the space is read.
  EXPECT_NE(whole_screen(console_.at_key(keys.size() - 2)).find("lists for callers are written"),
            std::string::npos);

  const std::string json = test_support::read_file("lists.json");
  EXPECT_NE(json.find("\"name\": \"TOOL.ZIP\""), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"GAME.ZIP\""), std::string::npos);
  EXPECT_EQ(test_support::read_file(LISTS_ANSWERS_FILE), "json\r\nlists.json\r\n");

  // The next time the window starts from those answers; Esc writes nothing.
  std::filesystem::remove("lists.json");
  EXPECT_EQ(run({k('l'), key::ESC, k('c')}), MENU_CONFIGURE);
  // Counting back two from the keys read lands on Esc, while the window is still open.
  const std::string again = whole_screen(console_.at_key(console_.keys_read() - 2));
  EXPECT_NE(again.find("json    "), std::string::npos) << again;
  EXPECT_NE(again.find("lists.json"), std::string::npos) << again;
  EXPECT_FALSE(std::filesystem::exists("lists.json"));
}

TEST_F(ListsWindow, AnUnknownFormatIsAskedAgainAndAFailureIsShown) {
  std::vector<Key> keys{k('l'), key::CTRL_Y};
  for (Key key : typed("pdf")) keys.push_back(key);
  keys.insert(keys.end(), {key::ENTER, key::ENTER, k(' '), key::CTRL_Y});
  for (Key key : typed("allfiles")) keys.push_back(key);
  keys.insert(keys.end(), {key::ENTER, key::CTRL_Y});
  for (Key key : typed("nowhere/ALL.TXT")) keys.push_back(key);
  keys.insert(keys.end(), {key::ENTER, k(' '), k('c')});
  EXPECT_EQ(run(keys), MENU_CONFIGURE);
  bool refused = false;
  // Searches the screen at every key, so the test does not depend on which one meets the refusal.
  for (std::size_t i = 0; i < console_.keys_read(); ++i)
    refused = refused ||
              whole_screen(console_.at_key(i)).find("Format: allfiles, newfiles, json or html") !=
                  std::string::npos;
  EXPECT_TRUE(refused);
  const std::string failed = whole_screen(console_.at_key(keys.size() - 2));
  EXPECT_NE(failed.find("nowhere/ALL.TXT: No such file or directory"), std::string::npos) << failed;
  // A failed export must not create the missing directory either.
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

}  // namespace
}  // namespace koram
