/*
 * Runs TaggedWalk over 20 entries, once for each row of a table, and checks which entries its body
 * is called for, which tags remain, where the highlight ends and how the run ended. The body
 * passed to run plays the caller's part: it looks up the answer for the entry it is given, and may
 * type Esc or erase the entry first. Entries are told apart by the number in their name, since
 * indexes shift when entries are erased.
 */
#include "screen/tagged_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "tests/support/entry_text.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

// Entry n (from 1) of the list of 20 the walks run over.
std::string name_of(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "FILE%04d.ZIP", n);
  return name;
}

int number_of(const file_entry& entry) {
  // The four digits start at index 4, after FILE; stoi reads them as decimal despite the leading
  // zeros, so FILE0011.ZIP gives 11.
  return std::stoi(std::string(entry.lines[0].substr(4, 4)));
}

// Entries 3, 6, 7 and 19 are tagged; the highlight is on entry 11, row 10 of
// the first page.
OpenList twenty_entries() {
  OpenList open_list;
  for (int n = 1; n <= 20; ++n) {
    open_list.list.entries.emplace_back(
        test_support::first_line(name_of(n), "1,000", "01-02-94", "x") + "\n");
    if (n == 3 || n == 6 || n == 7 || n == 19) open_list.list.entries.back().tag = 1;
  }
  // The view counts from 0: 19 is the index of the last entry, and the selected index 10 is entry
  // 11.
  open_list.view = {19, 0, 14, 10, 10};
  return open_list;
}

// Joins the numbers with single blanks, as in "6 7 19"; only a tag of exactly 1 counts, and a list
// without tags gives an empty string.
std::string tagged_numbers(const FileList& list) {
  std::string out;
  for (const file_entry& e : list.entries)
    if (e.tag == 1) out += (out.empty() ? "" : " ") + std::to_string(number_of(e));
  return out;
}

TEST(TaggedWalkTest, Options) {
  constexpr WalkHighlight steps = WalkHighlight::steps;
  constexpr WalkHighlight leaps = WalkHighlight::leaps;
  constexpr WalkHighlight stays = WalkHighlight::stays;
  constexpr WalkEndView saved = WalkEndView::saved;
  constexpr WalkEndView restored = WalkEndView::restored;
  struct Case {
    const char* what;
    // In the rows below, the third member says whether Esc ends the run and the fourth whether a
    // failed entry keeps its tag.
    TaggedWalkOptions options;
    // What the body answers for an entry number; done when not named.
    std::map<int, WalkStep> answers;
    // Esc is typed while the body works on this entry number (0: never).
    int esc_during;
    std::vector<int> want_visited;
    // The tags start as 3 6 7 19 in every case, so a number missing here was untagged by the walk
    // or erased by the body.
    std::string want_tagged;
    // The highlighted entry number after the run.
    int want_selected;
    WalkEnd want_end;
    bool want_key_waiting;
  };
  // Two of the rows with Esc typed during entry 3 differ only in the highlight: stepping passes
  // entry 4 and ends there, while leaping goes straight to entry 6. Entry 3 has lost its tag in
  // both, as its work was done before the key was noticed.
  const std::vector<Case> cases = {
      {"the tagged entries, untagged as done, and the view as it was",
       {is_tagged, steps, true, true, saved},
       {},
       0,
       {3, 6, 7, 19},
       "",
       11,
       WalkEnd::finished,
       false},
      {"a failure keeps its tag",
       {is_tagged, steps, true, true, saved},
       {{6, WalkStep::failed}},
       0,
       {3, 6, 7, 19},
       "6",
       11,
       WalkEnd::finished,
       false},
      {"a failure loses its tag when so asked",
       {is_tagged, steps, true, false, saved},
       {{6, WalkStep::failed}},
       0,
       {3, 6, 7, 19},
       "",
       11,
       WalkEnd::finished,
       false},
      {"an entry left keeps its tag all the same",
       {is_tagged, steps, true, false, saved},
       {{6, WalkStep::left}},
       0,
       {3, 6, 7, 19},
       "6",
       11,
       WalkEnd::finished,
       false},
      {"stepping, Esc is seen at the next entry passed",
       {is_tagged, steps, true, true, saved},
       {},
       3,
       {3},
       "6 7 19",
       4,
       WalkEnd::broken_off,
       false},
      {"leaping, Esc is seen at the next entry worked on",
       {is_tagged, leaps, true, true, saved},
       {},
       3,
       {3},
       "6 7 19",
       6,
       WalkEnd::broken_off,
       false},
      {"Esc is not looked for when it does not stop the run",
       {is_tagged, steps, false, true, saved},
       {},
       3,
       {3, 6, 7, 19},
       "",
       11,
       WalkEnd::finished,
       true},
      {"every entry, tags untouched when each is left",
       {every_entry, steps, true, true, saved},
       {{1, WalkStep::left},  {2, WalkStep::left},  {3, WalkStep::left},  {4, WalkStep::left},
        {5, WalkStep::left},  {6, WalkStep::left},  {7, WalkStep::left},  {8, WalkStep::left},
        {9, WalkStep::left},  {10, WalkStep::left}, {11, WalkStep::left}, {12, WalkStep::left},
        {13, WalkStep::left}, {14, WalkStep::left}, {15, WalkStep::left}, {16, WalkStep::left},
        {17, WalkStep::left}, {18, WalkStep::left}, {19, WalkStep::left}, {20, WalkStep::left}},
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       "3 6 7 19",
       11,
       WalkEnd::finished,
       false},
      // restore_list_view: two entries fewer, the saved entry (index 10)
      // raised to index 14 on the bottom row.
      {"removed entries: the next one slid up, the view restored",
       {is_tagged, steps, true, true, restored},
       {{6, WalkStep::removed}, {7, WalkStep::removed}},
       0,
       {3, 6, 7, 19},
       "",
       17,
       WalkEnd::finished,
       false},
      {"a stop ends the run as its end does",
       {is_tagged, steps, true, true, saved},
       {{6, WalkStep::stop}},
       0,
       {3, 6},
       "6 7 19",
       11,
       WalkEnd::finished,
       false},
      {"a break-off leaves the view where it got to",
       {is_tagged, leaps, true, true, saved},
       {{6, WalkStep::break_off}},
       0,
       {3, 6},
       "6 7 19",
       6,
       WalkEnd::broken_off,
       false},
      {"staying, the entries are worked on where they are",
       {is_tagged, stays, false, true, saved},
       {},
       0,
       {3, 6, 7, 19},
       "",
       11,
       WalkEnd::finished,
       false},
      {"staying, a halt ends the run",
       {is_tagged, stays, false, true, saved},
       {{6, WalkStep::halt}},
       0,
       {3, 6},
       "6 7 19",
       11,
       WalkEnd::broken_off,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RecordingConsole console;
    OpenList open_list = twenty_entries();
    const list_view before = open_list.view;
    std::vector<int> visited;
    TaggedWalk walk(open_list, c.options);
    const WalkEnd end = walk.run([&](std::int32_t i) {
      const int n = number_of(open_list.list.entries[static_cast<std::size_t>(i)]);
      visited.push_back(n);
      // The entry worked on is the highlighted one, or the highlight stays.
      EXPECT_EQ(open_list.view.selected, c.options.highlight == stays ? before.selected : i) << n;
      if (n == c.esc_during) console->type_now(key::ESC);
      const auto answer = c.answers.find(n);
      const WalkStep step = answer == c.answers.end() ? WalkStep::done : answer->second;
      if (step == WalkStep::removed) {
        // After entry 6 is erased at index 5, entry 7 slides to index 5, so the walk has to look
        // at the same index again to visit it. The body also brings view.last down to the shorter
        // list before it answers.
        open_list.list.entries.erase(open_list.list.entries.begin() + i);
        open_list.view.last = open_list.list.last_entry();
      }
      return step;
    });
    EXPECT_EQ(end, c.want_end);
    EXPECT_EQ(visited, c.want_visited);
    EXPECT_EQ(tagged_numbers(open_list.list), c.want_tagged);
    // With 6 and 7 erased, index 14 holds entry 17, because the entries from 8 on sit two places
    // lower.
    EXPECT_EQ(number_of(open_list.list.entries[static_cast<std::size_t>(open_list.view.selected)]),
              c.want_selected);
    // A key still waiting shows that the walk did not take the Esc from the console.
    EXPECT_EQ(key_waiting(), c.want_key_waiting);
    // Only a finished run with the saved view has to give back the whole view: a broken-off one
    // stays where it got to, and restored fits the view to the shorter list.
    if (end == WalkEnd::finished && c.options.end_view == saved) {
      EXPECT_EQ(open_list.view, before);
    }
  }
}

}  // namespace
}  // namespace koram
