#include "file_list/sort.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "tests/file_list/exchange_procedure.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test::first_line;

const std::string M(1, LINE_BREAK_MARK);

std::vector<std::string> names_of(const FileList& list) {
  std::vector<std::string> out;
  for (const file_entry& e : list.entries) {
    std::string_view n = column_text(e.lines[0], NAME_COLUMN, NAME_WIDTH);
    out.emplace_back(n.substr(0, n.find_first_of(" \n")));
  }
  return out;
}

FileList list_of(const std::vector<std::pair<std::string, std::string>>& name_and_date) {
  FileList list;
  for (const auto& [name, date] : name_and_date)
    list.entries.emplace_back(first_line(name, "0,001", date, "d") + "\n");
  return list;
}

using Names = std::vector<std::string>;

TEST(SortEntries, NamesIgnoreCaseAndCompareAsBytes) {
  FileList list = list_of({{"B.ZIP", "01-01-95"},
                           {"a.zip", "01-01-95"},
                           {"_X.ZIP", "01-01-95"},
                           {"1.ZIP", "01-01-95"},
                           {"\x80.ZIP", "01-01-95"},
                           {"ABCDEFGH.ZIP", "01-01-95"},
                           {"abcdefgh.zia", "01-01-95"}});
  sort_entries(list, SortOrder::file_name);
  // All twelve characters count.
  EXPECT_EQ(names_of(list), (Names{"1.ZIP", "a.zip", "abcdefgh.zia", "ABCDEFGH.ZIP", "B.ZIP",
                                   "_X.ZIP", "\x80.ZIP"}));
}

TEST(SortEntries, YearsBelow80AreOfThe2000s) {
  FileList list = list_of({{"Y2000", "01-01-00"},
                           {"Y1999", "12-31-99"},
                           {"Y2079", "06-01-79"},
                           {"Y1980", "06-01-80"},
                           {"Y2026", "02-28-26"},
                           {"Y2026B", "02-03-26"}});
  sort_entries(list, SortOrder::ascending_date);
  EXPECT_EQ(names_of(list), (Names{"Y1980", "Y1999", "Y2000", "Y2026B", "Y2026", "Y2079"}));
  sort_entries(list, SortOrder::descending_date);
  EXPECT_EQ(names_of(list), (Names{"Y2079", "Y2026", "Y2026B", "Y2000", "Y1999", "Y1980"}));
}

// Month before day, and both digits of each: written out, not derived from
// the sort's own key.
TEST(SortEntries, MonthThenDayWithinAYear) {
  FileList list = list_of({{"NOV05", "11-05-95"},
                           {"FEB28", "02-28-95"},
                           {"OCT15", "10-15-95"},
                           {"FEB03", "02-03-96"},
                           {"OCT01", "10-01-95"},
                           {"FEB11", "02-11-95"}});
  sort_entries(list, SortOrder::ascending_date);
  EXPECT_EQ(names_of(list), (Names{"FEB11", "FEB28", "OCT01", "OCT15", "NOV05", "FEB03"}));
  sort_entries(list, SortOrder::descending_date);
  EXPECT_EQ(names_of(list), (Names{"FEB03", "NOV05", "OCT15", "OCT01", "FEB28", "FEB11"}));
}

TEST(SortEntries, AYearThatIsNotTwoDigitsSortsAmongThe1900s) {
  FileList list;
  list.entries.emplace_back(first_line("Y2000", "0,001", "01-01-00", "d") + "\n");
  list.entries.emplace_back(first_line("Y1985", "0,001", "01-01-85", "d") + "\n");
  list.entries.emplace_back(first_line("BLANKYEAR", "0,001", "01-01-  ", "d") + "\n");
  list.entries.emplace_back(first_line("LETTERS", "0,001", "01-01-9x", "d") + "\n");
  list.entries.emplace_back("SHORT\n");  // no date at all: lowest
  // The file's last line, ending right after its year.
  list.entries.emplace_back(first_line("Y2005", "0,001", "01-01-05", "").substr(0, 31));
  sort_entries(list, SortOrder::ascending_date);
  EXPECT_EQ(names_of(list), (Names{"SHORT", "BLANKYEAR", "Y1985", "LETTERS", "Y2000", "Y2005"}));
}

TEST(SortEntries, EqualKeysTurnAsTheExchangesMoveThem) {
  // X, Y, Z of one date, then an older W: W, Y, Z, X.
  FileList list =
      list_of({{"X", "05-05-95"}, {"Y", "05-05-95"}, {"Z", "05-05-95"}, {"W", "01-01-95"}});
  sort_entries(list, SortOrder::ascending_date);
  EXPECT_EQ(names_of(list), (Names{"W", "Y", "Z", "X"}));
}

TEST(SortEntries, EntriesMoveWholeWithTheirTags) {
  FileList list;
  list.entries.emplace_back(first_line("B.ZIP", "  OFFLINE", "01-01-95", "b") + "\n");
  list.entries.back().lines.push_back(M + "b continued\n");
  list.entries.back().tag = 1;
  list.entries.emplace_back(first_line("A.ZIP", "0,001", "02-01-95", "a") + "\n");
  sort_entries(list, SortOrder::file_name);
  EXPECT_EQ(names_of(list), (Names{"A.ZIP", "B.ZIP"}));
  EXPECT_EQ(list.entries[1].lines[1], M + "b continued\n");
  EXPECT_EQ(list.entries[1].tag, 1);
  EXPECT_EQ(list.entries[0].tag, 0);

  FileList one = list_of({{"ONLY", "01-01-95"}});
  sort_entries(one, SortOrder::descending_date);
  EXPECT_EQ(names_of(one), Names{"ONLY"});
  FileList none;
  sort_entries(none, SortOrder::ascending_date);
  EXPECT_EQ(none.last_entry(), -1);
}

using test_support::exchange_procedure;

TEST(SortPermutation, SameAsTheExchangeProcedureOnListsWithManyEqualKeys) {
  std::mt19937 rng(20261216);
  const SortOrder orders[] = {SortOrder::file_name, SortOrder::ascending_date,
                              SortOrder::descending_date};
  const char* const names[] = {"A.ZIP", "a.zip", "B.ZIP", "C", "_X", "", "AB", "a"};
  const char* const dates[] = {"01-01-95", "01-01-00", "12-31-99", "01-01-95",
                               "02-01-95", "  -  -  ", "01-01-7"};
  int lists = 0;
  for (int round = 0; round < 3000; ++round) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, round < 2800 ? 12 : 100)(rng);
    // Few distinct keys, so that runs of equal keys are long and many.
    std::size_t distinct = std::uniform_int_distribution<std::size_t>(1, 4)(rng);
    std::vector<file_entry> entries;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t pick = std::uniform_int_distribution<std::size_t>(0, distinct - 1)(rng);
      std::string line = first_line(names[pick % 8], "0,001", dates[(pick * 3 + round) % 7],
                                    "entry " + std::to_string(i));
      // Now and then a first line that ends before the columns used.
      if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) line.resize(pick * 7);
      entries.emplace_back(line + "\n");
    }
    for (SortOrder order : orders) {
      ASSERT_EQ(sort_permutation(entries, order), exchange_procedure(entries, order))
          << "round " << round << ", " << n << " entries, order " << static_cast<int>(order);
      ++lists;
    }
  }
  EXPECT_EQ(lists, 9000);
}

TEST(SortPermutation, SameAsTheExchangeProcedureOnALongListOfMostlyDifferentKeys) {
  // Hundreds of names and dates, most of them repeated a few times: the
  // groups of equal keys are many, scattered over the list, and each turns
  // as entries of the groups before it pass.
  std::mt19937 rng(7);
  std::vector<file_entry> entries;
  for (int i = 0; i < 1000; ++i) {
    const unsigned name = std::uniform_int_distribution<unsigned>(0, 299)(rng);
    const unsigned day = std::uniform_int_distribution<unsigned>(0, 499)(rng);
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", day % 12 + 1, day / 12 % 28 + 1, day % 100);
    entries.emplace_back(first_line("N" + std::to_string(name * 7919 % 100000) + ".ZIP", "0,001",
                                    date, "entry " + std::to_string(i)) +
                         "\n");
  }
  for (SortOrder order :
       {SortOrder::file_name, SortOrder::ascending_date, SortOrder::descending_date})
    EXPECT_EQ(sort_permutation(entries, order), exchange_procedure(entries, order))
        << "order " << static_cast<int>(order);
}

TEST(SortPermutation, NamesFoldOnlyTheLettersAToZWhateverBytesStandAroundThem) {
  // Full twelve-column names of the bytes on both sides of the letters, and
  // CP437 letters above 127, in both cases: only a-z fold, so "a" sorts with
  // "A" and the rest keep their own places.
  const std::string bytes = std::string("@AZ[`az{") + "\x80\x9a\xc1\xd0\xe1\xfa\xff" + "_09.";
  std::mt19937 rng(1216);
  std::vector<file_entry> entries;
  for (int i = 0; i < 300; ++i) {
    std::string name;
    for (int c = 0; c < 12; ++c)
      name += bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng) %
                    (c < 10 ? bytes.size() : 4)];
    entries.emplace_back(first_line(name, "0,001", "01-01-95", "d") + "\n");
    // Now and then the same name again in the other case.
    if (i % 7 == 0) {
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      entries.emplace_back(first_line(name, "0,001", "01-01-95", "e") + "\n");
    }
  }
  EXPECT_EQ(sort_permutation(entries, SortOrder::file_name),
            exchange_procedure(entries, SortOrder::file_name));
}

TEST(SortPermutation, PairsOfEqualNamesOnAListTooLongForTheExchangeProcedure) {
  // Every name twice, the list shuffled: tens of thousands of groups of two,
  // more than the counts of one pass keep in the cache, and a list long
  // enough for both processors to share the work. A pair's history is: the
  // first member, the second, then one turn for each entry of a lower name
  // after the second; so the pair ends up turned when that count is odd.
  constexpr int PAIRS = 40000;
  std::vector<int> name_of;
  for (int k = 0; k < PAIRS; ++k) name_of.insert(name_of.end(), {k, k});
  std::mt19937 rng(16122026);
  std::shuffle(name_of.begin(), name_of.end(), rng);
  std::vector<file_entry> entries;
  for (int k : name_of) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d.ZIP", k);
    entries.emplace_back(first_line(name, "0,001", "01-01-95", "d") + "\n");
  }
  // Entries of lower names after each one, counted from the end of the list.
  std::vector<int> seen(PAIRS + 1, 0);  // counts by name, as a Fenwick tree
  auto lower_seen = [&seen](int k) {
    int sum = 0;
    for (int i = k; i > 0; i -= i & -i) sum += seen[i];
    return sum;
  };
  std::vector<int> lower_after(name_of.size());
  for (std::size_t t = name_of.size(); t-- > 0;) {
    lower_after[t] = lower_seen(name_of[t]);
    for (int i = name_of[t] + 1; i <= PAIRS; i += i & -i) ++seen[i];
  }
  std::vector<std::vector<std::size_t>> members(PAIRS);
  for (std::size_t t = 0; t < name_of.size(); ++t) members[name_of[t]].push_back(t);
  std::vector<std::size_t> expected;
  for (const std::vector<std::size_t>& m : members) {
    if (lower_after[m[1]] % 2 == 0)
      expected.insert(expected.end(), {m[0], m[1]});
    else
      expected.insert(expected.end(), {m[1], m[0]});
  }
  EXPECT_EQ(sort_permutation(entries, SortOrder::file_name), expected);
}

TEST(SortPermutation, DifferentNamesOnALongListComeInTheOrderOfTheirKeys) {
  // Names of few letters, so that many share their first bytes and runs of
  // every length meet the sort, and names of any length up to the full
  // twelve columns: a list long enough to be dealt out by its first digits
  // and sorted on both processors. No name repeats, so the order is that of
  // the keys alone.
  const std::string letters = "ABFZ019._";
  std::mt19937 rng(17122026);
  std::set<std::string> seen;
  std::vector<file_entry> entries;
  while (entries.size() < 100000) {
    std::string name(std::uniform_int_distribution<std::size_t>(1, 12)(rng), 'A');
    // The first two bytes of only three letters.
    for (std::size_t i = 0; i < name.size(); ++i)
      name[i] = letters[std::uniform_int_distribution<std::size_t>(0, i < 2 ? 2 : 8)(rng)];
    if (!seen.insert(name).second) continue;
    entries.emplace_back(first_line(name, "0,001", "01-01-95", "d") + "\n");
  }
  std::vector<std::size_t> expected(entries.size());
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  std::sort(expected.begin(), expected.end(), [&entries](std::size_t a, std::size_t b) {
    return compare_sort_keys(entries[a], entries[b], SortOrder::file_name) < 0;
  });
  EXPECT_EQ(sort_permutation(entries, SortOrder::file_name), expected);
}

// Screen row r, columns from..to-1, as CP437 bytes.
std::string cut(const Screen& screen, int r, int from, int to) {
  return test_support::cells(screen, r, from, to - from);
}

class SortFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    open_list.list = list_of({{"C.ZIP", "03-01-95"}, {"A.ZIP", "01-01-95"}, {"B.ZIP", "02-01-95"}});
  }
  OpenList open_list;
};

TEST_F(SortFileList, TheProgressWindowIsShownOnScreen) {
  test_support::RecordingConsole console;
  console->keep_presented = true;
  bool sorted = sort_file_list(open_list, SortOrder::ascending_date, sysop).reported(sysop);
  const std::vector<Screen>& screens = console->presented;
  EXPECT_TRUE(sorted);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(cut(screens[0], 12, 30, 59), "\xB3     Sorting Files...      \xB3");
  EXPECT_EQ(screen_text().find("Sorting"), std::string::npos);
}

TEST_F(SortFileList, WithoutTheQuestionTheOrderDecidesAndTheViewStays) {
  open_list.view = {2, 0, 2, 1, 1};
  HeadlessConsole console;
  EXPECT_TRUE(sort_file_list(open_list, SortOrder::descending_date, sysop).reported(sysop));
  EXPECT_EQ(names_of(open_list.list), (Names{"C.ZIP", "B.ZIP", "A.ZIP"}));
  EXPECT_EQ(open_list.view, (list_view{2, 0, 2, 1, 1}));
  EXPECT_TRUE(sort_file_list(open_list, SortOrder::file_name, sysop).reported(sysop));
  EXPECT_EQ(names_of(open_list.list), (Names{"A.ZIP", "B.ZIP", "C.ZIP"}));
}

TEST_F(SortFileList, ABatchRunPrintsItsLine) {
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(sort_file_list(open_list, SortOrder::ascending_date, batch).reported(batch));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Sorting files. One moment please...\n");
  EXPECT_EQ(names_of(open_list.list), (Names{"A.ZIP", "B.ZIP", "C.ZIP"}));
}

}  // namespace
}  // namespace koram
