// The demo's dates and the list lines of its entries.
#include "tools/make_demo/demo_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"
#include "tools/demo_archive.h"

namespace koram::demo {

// The four-year leap rule agrees with the calendar from 1901 to 2099. The length of the month is
// looked up before the day is drawn, so a date such as 30 February cannot come out.
Day random_day(Random& r, int first_year, int last_year) {
  static constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Day d;
  d.year = r.between(first_year, last_year);
  d.month = r.between(1, 12);
  int last = days_in[d.month - 1];
  if (d.month == 2 && d.year % 4 == 0) last = 29;
  d.day = r.between(1, last);
  d.hour = r.between(0, 23);
  d.minute = r.between(0, 59);
  // Even seconds from 0 to 58, as DOS file times count in steps of two seconds.
  d.second = r.between(0, 29) * 2;
  return d;
}

// The weekday and day of the year stay zero here; to_time has mktime work on its own copy.
std::tm to_tm(const Day& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  // A negative value lets mktime work out whether summer time applies; zero would shift summer
  // dates by an hour in zones that have it.
  t.tm_isdst = -1;
  return t;
}

// Reads the day as local time, so the result depends on the time zone of the machine.
std::time_t to_time(const Day& d) {
  std::tm t = to_tm(d);
  return std::mktime(&t);
}

// Breaks a description into pieces of at most 44 characters at blanks; a '|'
// forces a break.
std::vector<std::string> split_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The last pass may start right at the end, after a closing '|' or with empty text; its part is
  // empty and adds nothing.
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    std::string_view part = text.substr(start, bar - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    while (part.size() > PIECE_MAX) {
      // The search includes the position just past the limit, so with a limit of 44 a blank at
      // index 44 still gives a full piece of 44. A word with no blank in reach is cut at the
      // limit.
      std::size_t cut = part.rfind(' ', PIECE_MAX);
      if (cut == std::string_view::npos || cut == 0) cut = PIECE_MAX;
      pieces.emplace_back(part.substr(0, cut));
      part.remove_prefix(cut);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    }
    // Empty parts are dropped: "a||b" gives two pieces, not three.
    if (!part.empty()) pieces.emplace_back(part);
    start = bar + 1;
  }
  return pieces;
}

namespace {

// Never shortens: a text longer than the width pushes the later columns to the right.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string size_column(const Entry& e) {
  return e.disk == OnDisk::offline ? std::string("  OFFLINE") : format_size_text(e.size);
}

}  // namespace

// The entry's lines as the BBS writes them, each ending in a newline.
std::vector<std::string> entry_lines(const Entry& e) {
  std::string first =
      padded(e.name, NAME_WIDTH) + size_column(e) + "  " + date_text(to_tm(e.date)) + "  ";
  std::vector<std::string> lines;
  const std::vector<std::string>& p = e.pieces;
  // Without a description the blanks that would lead up to it are trimmed off.
  if (p.empty()) {
    while (!first.empty() && first.back() == ' ') first.pop_back();
    lines.push_back(first);
  } else {
    switch (e.layout) {
      case Layout::pieces_per_line:
        lines.push_back(first + p[0]);
        for (std::size_t i = 1; i < p.size(); ++i) lines.push_back(LINE_BREAK_MARK + p[i]);
        break;
      case Layout::two_per_line:
        first += p[0];
        if (p.size() > 1) first += LINE_BREAK_MARK + p[1];
        lines.push_back(first);
        // Five pieces give three lines holding 2, 2 and 1; each line after the first opens with
        // the mark.
        for (std::size_t i = 2; i < p.size(); i += 2) {
          std::string line = LINE_BREAK_MARK + p[i];
          if (i + 1 < p.size()) line += LINE_BREAK_MARK + p[i + 1];
          lines.push_back(line);
        }
        break;
      case Layout::marks_in_line:
        first += p[0];
        for (std::size_t i = 1; i < p.size(); ++i) first += LINE_BREAK_MARK + p[i];
        lines.push_back(first);
        break;
      case Layout::unmarked_long:
        first += p[0];
        // Plain blanks replace the marks here, so the breaks between pieces can no longer be told
        // from the line.
        for (std::size_t i = 1; i < p.size(); ++i) first += ' ' + p[i];
        lines.push_back(first);
        break;
    }
  }
  for (std::string& line : lines) line += '\n';
  return lines;
}

// Adds up the sizes as listed, not as found on disk; only offline entries, whose line shows no
// size, count as zero.
std::uint64_t listed_total(const Area& a) {
  std::uint64_t total = 0;
  for (const Entry& e : a.entries) total += e.disk == OnDisk::offline ? 0 : e.size;
  return total;
}

}  // namespace koram::demo
