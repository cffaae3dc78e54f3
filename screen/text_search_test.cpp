/*
 * Runs text_search in both scopes against a console that hands out keys queued beforehand and
 * keeps, for each key read, the screen and the selected entry at that moment. Keys have to be
 * queued first, because a search runs to its end within one call. The tests then look up what
 * stood on screen when the n-th key was asked for. On screen the typed text and Enter take the
 * first keys; over all areas there is no prompt, so key 0 already answers the first match.
 */
#include "screen/text_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/screen_text.h"
#include "screen/file_area.h"
#include "tests/screen/search_view_fixture.h"

namespace koram {
namespace {

using search_view_test::attrs;
using search_view_test::cells;
using search_view_test::first_line;
using search_view_test::hex;
using search_view_test::load_entries;
using search_view_test::LoadedList;
using search_view_test::RecordingConsole;

const std::string MATCH_MESSAGE = "Match found! Press any key to continue, or ESC to quit";

// Screen rows 0 to 2 while a match is announced.
std::vector<std::string> match_window() {
  std::string inside = std::string(12, ' ') + MATCH_MESSAGE;
  inside.resize(78, ' ');
  return {"\xDA" + std::string(78, '\xC4') + "\xBF", "\xB3" + inside + "\xB3",
          "\xC0" + std::string(78, '\xC4') + "\xD9"};
}

// Entries 1, 2 and 4 hold "zip" in some case: in the name column, twice in a
// continuation line, and in the name again.
void load_fixture(OpenList& open_list) {
  // The continuation line's literal is split after its second \x02 because a hex escape takes in
  // every hex digit that follows, and the "a" of "and" would become part of the number.
  load_entries(open_list, {
                              first_line("README.TXT", "1,000", "01-01-93", "Read me first"),
                              first_line("GAMES.ZIP", "12,345", "02-01-93", "Arcade games"),
                              first_line("TOOLS.ARJ", "9,999", "03-01-93", "Handy tools") +
                                  "\x02Unpack with zip tools\x02"
                                  "and zip again\n",
                              first_line("NOTES.TXT", "500", "04-01-93", "Nothing here"),
                              first_line("DOOM.ZIP", "2,000,000", "05-01-93", "Shareware doom"),
                          });
}

class SearchTest : public ::testing::Test {
 protected:
  // From here on the console notes this list's selected entry at each key read, which selected_at
  // looks up.
  SearchTest() { console_->watched = &open_list; }
  // The keys for a screen search start with those typed at the prompt.
  bool search(SearchScope scope, std::string& text, std::initializer_list<Key> keys,
              std::string_view typed = "") {
    // Keys are counted over the whole test, so the count at the start of this search is kept to
    // let the lookups below begin at 0 even after an earlier search.
    first_key_ = console_.keys_read();
    console_->push_text(typed);
    console_->push_keys(keys);
    const bool answer = text_search(open_list, scope, text);
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
    return answer;
  }
  // The open list's selected entry and the screen when the n-th key of the
  // last search was read.
  std::int32_t selected_at(std::size_t n) { return console_->selected.at(first_key_ + n); }
  const Screen& screen_at(std::size_t n) { return console_.at_key(first_key_ + n); }
  std::size_t keys_read() { return console_.keys_read() - first_key_; }

  LoadedList list_;
  // Refers into list_, which therefore has to be declared first.
  OpenList& open_list = list_.open_list;
  RecordingConsole console_;
  std::size_t first_key_ = 0;
};

class ScreenSearch : public SearchTest {
 protected:
  void SetUp() override {
    load_fixture(open_list);
    list_window_.emplace();
    draw_rows(open_list);
  }
  void TearDown() override { list_window_.reset(); }

  // The list window row of the highlight, checked on the whole window: the
  // bar covers the 78 columns of a row.
  static int highlighted_row(const Screen& s) {
    int found = -1;
    for (int r = 0; r < LIST_ROWS; ++r) {
      // List rows start at screen row 4. A row has to be either highlighted, with 78 columns of
      // bar and 2 of normal colour, or wholly normal; -1 comes back when no row is highlighted.
      if (attrs(s, 4 + r, 0, 80) == hex(colour_list_hilite(), 78) + hex(colour_list_normal(), 2)) {
        EXPECT_EQ(found, -1) << "two highlighted rows";
        found = r;
      } else {
        EXPECT_EQ(attrs(s, 4 + r, 0, 80), hex(colour_list_normal(), 80)) << "row " << r;
      }
    }
    return found;
  }

  std::optional<ListWindow> list_window_;
};

TEST_F(ScreenSearch, ThePromptWindow) {
  std::string text;
  search(SearchScope::this_area, text, {key::ESC});
  // Key 0 is the Esc, read while the prompt still stood. The window's corner is at row 9, column
  // 22, so its inside starts at row 10, column 23, and the field at inner row 3, column 2 lands on
  // row 13, column 25.
  const Screen& s = screen_at(0);
  const std::string blank(33, ' ');
  const std::vector<std::string> want = {
      "\xDA" + std::string(33, '\xC4') + "\xBF",   "\xB3" + blank + "\xB3",
      "\xB3      Enter text to find         \xB3", "\xB3" + blank + "\xB3",
      "\xB3  " + std::string(29, ' ') + "  \xB3",  "\xB3" + blank + "\xB3",
      "\xC0" + std::string(33, '\xC4') + "\xD9",
  };
  for (int r = 0; r < 7; ++r) EXPECT_EQ(cells(s, 9 + r, 22, 35), want[r]) << "row " << 9 + r;
  EXPECT_EQ(attrs(s, 11, 23, 33), hex(colour_input(), 33));
  EXPECT_EQ(attrs(s, 13, 25, 29), hex(0x0F, 29));
  EXPECT_EQ(attrs(s, 16, 24, 35), hex(0x08, 35)) << "shadow under the window";
}

TEST_F(ScreenSearch, ZipStopsOnceAtEachEntryHoldingItAnywhere) {
  std::string text;
  // Any key but Esc goes on, so the matches are answered with three different ones. Entry 4 is the
  // last, so the search ends after its answer without a further stop.
  EXPECT_TRUE(search(SearchScope::this_area, text,
                     {key::ENTER, Key{0x2D78}, key::SPACE, key::ENTER}, "zip"));
  ASSERT_EQ(keys_read(), 7u);
  // Keys 0-3 typed the text; 4-6 answered the matches.
  EXPECT_EQ(selected_at(4), 1) << "the name column matches";
  EXPECT_EQ(selected_at(5), 2) << "a continuation line matches, once for two hits";
  EXPECT_EQ(selected_at(6), 4);
  for (std::size_t k = 4; k < 7; ++k) {
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cells(screen_at(k), r, 0, 80), match_window()[r]);
    EXPECT_EQ(highlighted_row(screen_at(k)), selected_at(k)) << "the match is highlighted";
  }
  EXPECT_EQ(text, "ZIP");
  EXPECT_EQ(open_list.view.selected, 4);
  EXPECT_EQ(highlighted_row(screen()), 4);
}

TEST_F(ScreenSearch, EscAtAMatchLeavesTheHighlightThere) {
  const Screen before = screen();
  std::string text;
  EXPECT_FALSE(search(SearchScope::this_area, text, {key::ENTER, key::ENTER, key::ESC}, "ZiP"));
  EXPECT_EQ(open_list.view.selected, 2);
  EXPECT_EQ(open_list.view.row, 2);
  EXPECT_EQ(highlighted_row(screen()), 2);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(screen_row_text(screen(), r), screen_row_text(before, r)) << "match window closed";
}

TEST_F(ScreenSearch, NoMatchEndsOnTheLastEntry) {
  std::string text;
  EXPECT_TRUE(search(SearchScope::this_area, text, {key::ENTER}, "nowhere"));
  EXPECT_EQ(open_list.view.selected, 4);
  EXPECT_EQ(highlighted_row(screen()), 4);
}

TEST_F(ScreenSearch, StartingOnTheLastEntryTestsOnlyThatEntry) {
  for (int i = 0; i < 4; ++i) move_highlight(open_list, Direction::down);
  std::string text;
  // "read" occurs only in entry 0, above the start, so finding nothing shows that the search does
  // not wrap round to the top.
  EXPECT_TRUE(search(SearchScope::this_area, text, {key::ENTER}, "read"));
  EXPECT_EQ(open_list.view.selected, 4);
  // The prompt opens with READ from the search before, and doom matches only if the typed text
  // takes its place. Keys 0-3 are the letters, 4 leaves the prompt and 5 answers the match.
  EXPECT_TRUE(search(SearchScope::this_area, text, {key::ENTER, key::ENTER}, "doom"));
  EXPECT_EQ(selected_at(5), 4);
}

TEST_F(ScreenSearch, TheNextSearchOffersThePreviousTextInCapitals) {
  std::string text;
  search(SearchScope::this_area, text, {key::ENTER, key::ESC}, "zip");
  ASSERT_EQ(open_list.view.selected, 1);
  // The field starts with "ZIP"; Enter searches again from the highlighted entry.
  EXPECT_TRUE(
      search(SearchScope::this_area, text, {key::ENTER, key::ENTER, key::ENTER, key::ENTER}));
  EXPECT_EQ(cells(screen_at(0), 13, 25, 29), "ZIP" + std::string(26, ' '));
  // The search begins with the highlighted entry itself, so entry 1, where Esc stopped the last
  // one, is announced again.
  EXPECT_EQ(selected_at(1), 1);
  EXPECT_EQ(selected_at(2), 2);
  EXPECT_EQ(selected_at(3), 4);
  EXPECT_EQ(text, "ZIP");
}

TEST_F(ScreenSearch, BlanksAtBothEndsAreNotSearchedFor) {
  std::string text;
  EXPECT_TRUE(search(SearchScope::this_area, text, {key::ENTER, key::ENTER}, "  doom  "));
  EXPECT_EQ(text, "DOOM");
  ASSERT_EQ(keys_read(), 10u);
  EXPECT_EQ(selected_at(9), 4);
}

TEST_F(ScreenSearch, EscOrAnEmptyTextSearchesNothing) {
  // Esc leaves "old" in small letters, as the text is turned into capitals only after the prompt
  // is accepted; blanks alone are trimmed to an empty text.
  const struct {
    const char* what;
    std::string start;
    std::string typed;
    Key leave;
    std::string want_text;
  } cases[] = {
      {"Esc", "old", "new", key::ESC, "old"},
      {"empty text", "", "", key::ENTER, ""},
      {"only blanks", "", "    ", key::ENTER, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.start;
    EXPECT_TRUE(search(SearchScope::this_area, text, {c.leave}, c.typed)) << c.what;
    EXPECT_EQ(text, c.want_text) << c.what;
    EXPECT_EQ(open_list.view.selected, 0) << c.what;
    EXPECT_EQ(highlighted_row(screen()), 0) << c.what;
  }
}

// The search moves the highlight once to where it stops. The screen and the
// view at each stop, and at the end, must be those that moving it down one
// entry at a time gives: here worked out by such steps and compared.
TEST_F(SearchTest, EachStopLooksAsSteppingThereDoes) {
  // Matches a row apart, a page apart and more, and none after the last
  // one, so the search also runs on to the last entry.
  const std::vector<int> hits = {2, 5, 13, 16, 17, 40, 41, 90, 150};
  const int n = 200;
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04d.ZIP", i);
    const bool hit = std::find(hits.begin(), hits.end(), i) != hits.end();
    texts.push_back(first_line(name, "1,000", "01-02-94", "File " + std::to_string(i)) +
                    (hit ? "\x02with a Hit\n" : ""));
  }
  // Starting on the first entry, low on the first page, and on a later page.
  for (int start : {0, 10, 37}) {
    load_entries(open_list, texts);
    ListWindow window;
    draw_rows(open_list);
    for (int i = 0; i < start; ++i) move_highlight(open_list, Direction::down);
    const list_view start_view = open_list.view;
    const Screen start_screen = screen();

    std::vector<Screen> stops;
    for (int i = start;; ++i) {
      // The start itself is tested before the first step, as the search does. From 37 the stops
      // are 40, 41, 90 and 150; from 0 they are all nine hits.
      if (std::find(hits.begin(), hits.end(), i) != hits.end()) stops.push_back(screen());
      if (i == n - 1) break;
      move_highlight(open_list, Direction::down);
    }
    const Screen end_screen = screen();
    const list_view end_view = open_list.view;

    // The steps moved both the highlight and the screen, so both are put back to let the search
    // start from the same state.
    open_list.view = start_view;
    screen() = start_screen;
    const std::size_t first = console_.keys_read();
    console_->push_text("hit");
    console_->push_key(key::ENTER);
    for (std::size_t k = 0; k < stops.size(); ++k) console_->push_key(key::SPACE);
    std::string text;
    EXPECT_TRUE(text_search(open_list, SearchScope::this_area, text)) << start;
    EXPECT_EQ(console_->keys_left(), 0u) << start;
    // Keys 0-3 typed the text and left the prompt; one key went on from each
    // stop, where the match window covers rows 0-2.
    ASSERT_EQ(console_.keys_read() - first, 4 + stops.size()) << start;
    for (std::size_t k = 0; k < stops.size(); ++k) {
      const Screen& shown = console_.at_key(first + 4 + k);
      for (int r = 3; r < SCREEN_ROWS; ++r) {
        EXPECT_EQ(cells(shown, r, 0, SCREEN_COLS), cells(stops[k], r, 0, SCREEN_COLS))
            << "start " << start << ", stop " << k << ", row " << r;
        EXPECT_EQ(attrs(shown, r, 0, SCREEN_COLS), attrs(stops[k], r, 0, SCREEN_COLS))
            << "start " << start << ", stop " << k << ", row " << r;
      }
    }
    // The match window is closed by now, so rows 0-2 are compared too.
    EXPECT_EQ(screen_difference(screen(), end_screen), "") << start;
    EXPECT_TRUE(open_list.view == end_view) << start;
  }
}

using GlobalSearch = SearchTest;

TEST_F(GlobalSearch, EachMatchIsShownInTheViewer) {
  load_fixture(open_list);
  std::string text = "zip";
  // No list window is open here: this scope moves view.selected without drawing, so once the
  // viewer and the match window close, the screen must be as before.
  const Screen before = screen();
  EXPECT_TRUE(search(SearchScope::all_areas, text, {key::ENTER, Key{0x2D78}, key::ENTER}));
  EXPECT_EQ(text, "ZIP");
  const struct {
    std::int32_t entry;
    std::string title;
  } want[] = {{1, "[ GAMES.ZIP      12,345  02-01-93 ]"},
              {2, "[ TOOLS.ARJ       9,999  03-01-93 ]"},
              {4, "[ DOOM.ZIP    2,000,000  05-01-93 ]"}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(selected_at(k), want[k].entry);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cells(screen_at(k), r, 0, 80), match_window()[r]);
    // The viewer's top border is on screen row 5; its title starts after the corner and takes 35
    // cells: 31 characters of name, size and date, and the brackets with their blanks.
    EXPECT_EQ(cells(screen_at(k), 5, 1, 35), want[k].title);
  }
  EXPECT_EQ(open_list.view.selected, 4);
  EXPECT_EQ(screen_difference(screen(), before), "");
}

TEST_F(GlobalSearch, EscInTheViewerStopsTheSearch) {
  load_fixture(open_list);
  std::string text = "zip";
  // Enter closes the viewer on entry 1 and goes on; Esc closes it on entry 2, and text_search gets
  // that key back as the answer.
  EXPECT_FALSE(search(SearchScope::all_areas, text, {key::ENTER, key::ESC}));
  EXPECT_EQ(open_list.view.selected, 2);
}

TEST_F(GlobalSearch, AnEmptyTextOrListSearchesNothing) {
  load_fixture(open_list);
  std::string text;
  EXPECT_TRUE(search(SearchScope::all_areas, text, {}));
  // With no entries, no index lies between 0 and the last entry, so the search returns before it
  // looks for a match.
  load_entries(open_list, {});
  text = "zip";
  EXPECT_TRUE(search(SearchScope::all_areas, text, {}));
  // Counts the second search alone, as each call to search sets first_key_ anew.
  EXPECT_EQ(keys_read(), 0u);
}

}  // namespace
}  // namespace koram
