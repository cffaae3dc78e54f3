/*
 * Checks the parsing helpers of the list export on lines built in the fixed column layout, without
 * area files or a writer. The cases sit at the edges: the turn of the century, leap days, marks in
 * a row and lines too short for their columns.
 */
#include "export/list_export.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace koram {
namespace {

std::string first_line(const std::string& date) {
  // The text ahead of the date is 23 characters long, which puts the date at its column.
  return "NAME.ZIP        0,100  " + date + "  Description\n";
}

TEST(EntryDate, TwoDigitYearsTurnOnTheSortsPivot) {
  const struct {
    std::string date;
    std::optional<ExportDate> read;
  } cases[] = {
      {"12-31-99", ExportDate{1999, 12, 31}},
      {"01-01-00", ExportDate{2000, 1, 1}},
      {"01-05-79", ExportDate{2079, 1, 5}},
      {"01-05-80", ExportDate{1980, 1, 5}},
      {"13-01-95", std::nullopt},
      {"00-10-95", std::nullopt},
      {"01-32-95", std::nullopt},
      {"xx-yy-zz", std::nullopt},
      {"01/05/95", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_date(first_line(c.date)), c.read) << c.date;
  // Cut off inside the date: 27 characters, where a whole date needs 31.
  EXPECT_EQ(entry_date("SHORT.ZIP       0,100  01-0"), std::nullopt);
}

TEST(SinceDate, DaysBackOrADate) {
  std::tm today{};
  today.tm_year = 2024 - 1900;
  today.tm_mon = 2;  // March
  today.tm_mday = 1;
  today.tm_isdst = -1;
  EXPECT_EQ(since_date("0", today), (ExportDate{2024, 3, 1}));
  EXPECT_EQ(since_date("1", today), (ExportDate{2024, 2, 29}));
  // 29 February 2024 lies in between, so a full year back takes 366 days.
  EXPECT_EQ(since_date("366", today), (ExportDate{2023, 3, 1}));
  EXPECT_EQ(since_date("2023-12-31", today), (ExportDate{2023, 12, 31}));
  EXPECT_EQ(since_date("2023-02-29", today), std::nullopt);
  EXPECT_EQ(since_date("", today), std::nullopt);
  // The hyphen rules out a day count, and two characters are no date.
  EXPECT_EQ(since_date("-1", today), std::nullopt);
}

TEST(EntryDescription, PiecesAsTheViewerShowsThem) {
  file_entry entry("A.ZIP           0,100  01-01-95  One\x02Two\n");
  // The literal is split because a hex escape takes every hex digit that follows: \x02F would be
  // read as one character.
  entry.lines.push_back(
      "\x02Three\x02\x02"
      "Five\n");
  const std::vector<std::string> want{"One", "Two", "Three", "", "Five"};
  EXPECT_EQ(entry_description(entry), want);
  // A first line without a description gives one empty piece.
  EXPECT_EQ(entry_description(file_entry("B.ZIP           0,100  01-01-95\n")),
            std::vector<std::string>{""});
}

TEST(ExportEntry, SizeNameAndOffline) {
  const ExportEntry e = export_entry(file_entry("C.ZIP       1,234,567  01-01-95  x\n"), nullptr);
  EXPECT_EQ(e.name, "C.ZIP");
  EXPECT_EQ(e.size, 1234567u);
  EXPECT_FALSE(e.offline);
  const ExportEntry off = export_entry(file_entry("D.ZIP         offline  01-01-95  x\n"), nullptr);
  EXPECT_TRUE(off.offline);
  EXPECT_EQ(off.size, std::nullopt);
  // A line of nothing but its newline has none of the columns.
  const ExportEntry blank = export_entry(file_entry("\n"), nullptr);
  EXPECT_EQ(blank.name, "");
  EXPECT_EQ(blank.size, std::nullopt);
  EXPECT_EQ(blank.date, std::nullopt);
}

}  // namespace
}  // namespace koram
