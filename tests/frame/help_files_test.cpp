// The help file pair that ships in data/: every topic the program asks for is
// in KORAM.NDX, its offset points at the first row of its own text in
// KORAM.HLP, each topic ends with "*END*", and the help facility shows the
// pages as they were written.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

const std::string kDataDir = KORAM_SOURCE_DIR "/data";

// The topics the screens ask for, with the first row of each topic's text.
struct TopicCase {
  const char* topic;
  const char* heading;
};
constexpr TopicCase kTopics[] = {
    {"%global functions%", "MAIN MENU"},  {"%area functions%", "FILE AREA SCREEN"},
    {"%ltext search%", "TEXT SEARCH"},    {"%view%", "DESCRIPTION VIEWER"},
    {"%cfg options%", "GENERAL OPTIONS"}, {"%cfg_options%", "LINES TO USE IN FILE_ID.DIZ"},
    {"%colors%", "COLOUR EDITOR"},        {"%editor%", "AREA RECORD EDITOR"},
    {"%copy file%", "COPY FILE"},         {"%copy tagged%", "COPY TAGGED FILES"},
    {"%rename file%", "RENAME FILE"},     {"%edit%", "DESCRIPTION EDITOR"},
};

using test_support::read_file;

// Every line feed comes after a carriage return and the text ends with one.
bool all_crlf(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t e = text.find("\r\n", p);
    if (e == std::string_view::npos) e = text.size();
    lines.emplace_back(text.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

struct IndexEntry {
  std::string topic;
  std::size_t offset = 0;
};

std::vector<IndexEntry> read_index(const std::string& ndx) {
  std::vector<IndexEntry> entries;
  const std::vector<std::string> lines = split_lines(ndx);
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    EXPECT_EQ(lines[i].substr(0, 1), "%") << "line " << i + 1 << " of KORAM.NDX";
    EXPECT_EQ(lines[i + 1].find_first_not_of("0123456789"), std::string::npos)
        << "line " << i + 2 << " of KORAM.NDX: " << lines[i + 1];
    entries.push_back({lines[i], std::stoul(lines[i + 1])});
  }
  EXPECT_EQ(lines.size() % 2, 0u) << "KORAM.NDX ends with a topic line and no offset";
  return entries;
}

// The first entry whose text begins with the topic, as the help facility looks it up.
const IndexEntry* lookup(const std::vector<IndexEntry>& entries, std::string_view topic) {
  for (const IndexEntry& e : entries)
    if (std::string_view(e.topic).substr(0, topic.size()) == topic) return &e;
  return nullptr;
}

// A topic's pages read from its offset up to its "*END*" line; found is false
// when the file ends first.
struct TopicText {
  std::vector<std::vector<std::string>> pages;
  std::size_t end_offset = 0;  // where the "*END*" line begins
  bool found_end = false;
};

TopicText read_topic(const std::string& hlp, std::size_t offset) {
  TopicText t;
  t.pages.emplace_back();
  for (std::size_t p = offset; p < hlp.size();) {
    std::size_t e = hlp.find("\r\n", p);
    if (e == std::string::npos) e = hlp.size();
    const std::string line = hlp.substr(p, e - p);
    if (line.starts_with("*END*")) {
      t.end_offset = p;
      t.found_end = true;
      return t;
    }
    if (line.starts_with(".cp"))
      t.pages.emplace_back();
    else
      t.pages.back().push_back(line);
    p = e + 2;
  }
  return t;
}

class HelpFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ndx = read_file(kDataDir + "/KORAM.NDX");
    hlp = read_file(kDataDir + "/KORAM.HLP");
    ASSERT_FALSE(ndx.empty()) << kDataDir << "/KORAM.NDX is missing or empty";
    ASSERT_FALSE(hlp.empty()) << kDataDir << "/KORAM.HLP is missing or empty";
    entries = read_index(ndx);
  }

  std::string ndx, hlp;
  std::vector<IndexEntry> entries;
};

TEST_F(HelpFilesTest, IndexFindsEveryTopicAtTheFirstRowOfItsOwnText) {
  EXPECT_TRUE(all_crlf(ndx));
  EXPECT_LE(entries.size(), 255u);
  for (const IndexEntry& e : entries)
    EXPECT_LE(e.topic.size() + 2, 24u) << e.topic << " with its line end is too long";

  for (const TopicCase& c : kTopics) {
    SCOPED_TRACE(c.topic);
    const IndexEntry* e = lookup(entries, c.topic);
    ASSERT_NE(e, nullptr);
    // No other topic that merely begins with this one stands before it.
    EXPECT_EQ(e->topic, c.topic);
    ASSERT_LT(e->offset, hlp.size());
    EXPECT_TRUE(e->offset == 0 || hlp[e->offset - 1] == '\n') << "offset " << e->offset;
    EXPECT_EQ(hlp.substr(e->offset, hlp.find("\r\n", e->offset) - e->offset), c.heading);
  }
}

TEST_F(HelpFilesTest, EveryTopicEndsWithEndMarkAndItsPagesFitTheHelpWindow) {
  EXPECT_TRUE(all_crlf(hlp));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].topic);
    const TopicText t = read_topic(hlp, entries[i].offset);
    ASSERT_TRUE(t.found_end) << "no *END* line before the end of KORAM.HLP";
    // The topic ends before the next one's text begins.
    if (i + 1 < entries.size()) {
      EXPECT_LT(t.end_offset, entries[i + 1].offset);
    }
    for (std::size_t p = 0; p < t.pages.size(); ++p) {
      EXPECT_FALSE(t.pages[p].empty()) << "page " << p + 1 << " is empty";
      EXPECT_LE(t.pages[p].size(), 20u) << "page " << p + 1;
      for (const std::string& row : t.pages[p]) {
        EXPECT_LE(row.size(), 50u) << row;
        for (char ch : row) {
          EXPECT_TRUE(ch >= 32 && ch <= 126) << "character " << int(ch) << " in: " << row;
        }
      }
    }
  }
}

// The rows inside the help window as last shown, without trailing blanks; the
// window is found by its top-left corner on the row that carries its title.
std::vector<std::string> shown_help_rows(const HeadlessBackend& b) {
  const Screen& s = b.shown();
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    if (screen_row_text(s, r).find("[ ESC to quit ]") == std::string::npos) continue;
    int c = 0;
    while (c < SCREEN_COLS && s.at(r, c).ch != 0xC9) ++c;
    std::vector<std::string> rows;
    for (int rr = r + 1; rr < SCREEN_ROWS && s.at(rr, c).ch == 0xBA; ++rr) {
      std::string text;
      for (int cc = c + 1; cc < SCREEN_COLS && s.at(rr, cc).ch != 0xBA; ++cc)
        text.push_back(static_cast<char>(s.at(rr, cc).ch));
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }
  return {};
}

std::vector<std::string> padded(std::vector<std::string> rows, std::size_t height) {
  rows.resize(height);
  return rows;
}

// Every page on editing a field names every key the fields take, Ctrl-Y
// among them: the main menu's prompts, the text search, the general options,
// the area record editor and the description editor.
TEST_F(HelpFilesTest, EveryFieldPageNamesTheFieldKeys) {
  int field_pages = 0;
  for (const TopicCase& c : kTopics) {
    const IndexEntry* e = lookup(entries, c.topic);
    ASSERT_NE(e, nullptr) << c.topic;
    for (const std::vector<std::string>& page : read_topic(hlp, e->offset).pages) {
      if (page.empty() || page[0] != "EDITING A FIELD") continue;
      ++field_pages;
      std::string keys;
      for (const std::string& row : page) keys += row.substr(0, 15) + "|";
      for (const char* name :
           {"  Left, Right  ", "  Home         ", "  End          ", "  Backspace    ",
            "  Del          ", "  Ins          ", "  Ctrl-Y       "}) {
        EXPECT_NE(keys.find(std::string(name) + "|"), std::string::npos) << c.topic << ": " << name;
      }
    }
  }
  EXPECT_EQ(field_pages, 5);
}

TEST_F(HelpFilesTest, HelpFacilityShowsTheFirstAndLastPageOfEveryTopic) {
  const std::vector<std::string> dirs{kDataDir};
  HeadlessConsole console;
  ASSERT_TRUE(help_open(2, 14, 50, 20, 0x5F, "KORAM", dirs));
  EXPECT_EQ(help_topic_count(), static_cast<int>(entries.size()));

  for (const TopicCase& c : kTopics) {
    SCOPED_TRACE(c.topic);
    const IndexEntry* e = lookup(entries, c.topic);
    ASSERT_NE(e, nullptr);
    const TopicText t = read_topic(hlp, e->offset);

    console->push_keys({key::ESC});
    help_show(c.topic);
    EXPECT_EQ(shown_help_rows(console.backend()), padded(t.pages.front(), 20));

    for (std::size_t p = 1; p < t.pages.size(); ++p) console->push_key(key::PGDN);
    console->push_key(key::ESC);
    help_show(c.topic);
    EXPECT_EQ(shown_help_rows(console.backend()), padded(t.pages.back(), 20));
    EXPECT_EQ(console->keys_left(), 0u);
  }
  help_close();
}

}  // namespace
}  // namespace koram
