/*
 * Turns the stored file lists of the chosen areas into the export model and feeds them to a
 * writer. export_lists drives the run: it checks the area numbers, calls begin, loads and converts
 * one area at a time through export_entry, and ends with finish, whose answer it passes on. An
 * early return skips finish and leaves the reason as the result. The date helpers read fixed
 * character positions and answer nullopt for text that does not fit.
 */
#include "export/list_export.h"

#include <cstdio>
#include <ctime>

#include "areas/area_file.h"
#include "file_list/entry_field.h"
#include "file_list/list_text.h"
#include "file_list/locator.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "platform/machine/clock.h"

namespace koram {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Checks neither the length nor the characters: callers must have made sure that both positions
// exist and hold digits.
int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::string_view without_newline(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// Adds the pieces of text, split at every line-break mark, from from on.
void add_pieces(std::string_view text, std::size_t from, std::vector<std::string>& out) {
  // remove_prefix past the end is undefined, so from is capped at the size.
  text.remove_prefix(std::min(from, text.size()));
  for (;;) {
    const std::size_t mark = text.find(LINE_BREAK_MARK);
    // Runs before the test for the end, so an empty text gives one empty piece and a mark at the
    // very end gives a last empty one. With no mark left, substr takes the whole rest.
    out.emplace_back(text.substr(0, mark));
    if (mark == std::string_view::npos) return;
    text.remove_prefix(mark + 1);
  }
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1..12, since it indexes the table.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

}  // namespace

std::optional<ExportDate> entry_date(std::string_view first_line) {
  if (first_line.size() < DATE_COLUMN + DATE_TEXT_WIDTH) return std::nullopt;
  const std::string_view d = first_line.substr(DATE_COLUMN, DATE_TEXT_WIDTH);
  // The digits are checked before two_digits does arithmetic on them.
  if (!digit(d[0]) || !digit(d[1]) || d[2] != '-' || !digit(d[3]) || !digit(d[4]) || d[5] != '-' ||
      !digit(d[6]) || !digit(d[7]))
    return std::nullopt;
  const int month = two_digits(d, 0);
  const int day = two_digits(d, 3);
  const int yy = two_digits(d, 6);
  // The day is not checked against its month: 02-31-95 is accepted here, while since_date is
  // strict.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return ExportDate{yy < 80 ? 2000 + yy : 1900 + yy, month, day};
}

ExportDate date_of(const std::tm& t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}; }

std::optional<ExportDate> since_date(std::string_view when, const std::tm& today) {
  // An empty text would pass the digit test below and make stoi throw.
  if (when.empty()) return std::nullopt;
  bool all_digits = true;
  for (char c : when) all_digits = all_digits && digit(c);
  if (all_digits) {
    // Six digits keep stoi well inside int, and a date typed without hyphens, such as 20240301, is
    // not taken for a count of days.
    if (when.size() > 6) return std::nullopt;
    std::tm t = today;
    // The day may drop to zero or below; mktime carries it into earlier months and years. One day
    // back from 1 March 2024 gives day 0 of March, which becomes 29 February.
    t.tm_mday -= std::stoi(std::string(when));
    t.tm_hour = 12;  // clear of a change of summer time
    // Lets mktime work out whether summer time holds on the new day, instead of keeping today's
    // setting.
    t.tm_isdst = -1;
    if (std::mktime(&t) == static_cast<std::time_t>(-1)) return std::nullopt;
    return date_of(t);
  }
  if (when.size() != 10 || when[4] != '-' || when[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!digit(when[i])) return std::nullopt;
  // The year is read as two pairs: 2023 is 20 * 100 + 23.
  const ExportDate date{two_digits(when, 0) * 100 + two_digits(when, 2), two_digits(when, 5),
                        two_digits(when, 8)};
  // The month is tested first, because days_in_month must not see one outside 1..12. 2024-02-29
  // passes, 2023-02-29 does not.
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.year, date.month))
    return std::nullopt;
  return date;
}

std::vector<std::string> entry_description(const file_entry& entry) {
  std::vector<std::string> pieces;
  if (entry.lines.empty()) return pieces;
  const std::string_view first = without_newline(entry.lines[0]);
  // A first line that ends before the description column still adds one empty piece, so the
  // continuation pieces never move up into first place.
  add_pieces(first.size() > DESCRIPTION_COLUMN ? first.substr(DESCRIPTION_COLUMN) : "", 0, pieces);
  for (std::size_t i = 1; i < entry.lines.size(); ++i) {
    const std::string_view line = without_newline(entry.lines[i]);
    // The part ahead of a continuation line's leading mark is no piece.
    const bool leading_mark = !line.empty() && line.front() == LINE_BREAK_MARK;
    add_pieces(line, leading_mark ? 1 : 0, pieces);
  }
  return pieces;
}

ExportEntry export_entry(const file_entry& entry, FileLocator* locator, EntryText text) {
  ExportEntry e;
  if (entry.lines.empty()) return e;
  const std::string_view first = entry.lines[0];
  // The newline goes first: on a short line it can fall inside the name column, where it would
  // stop the trimming of blanks.
  std::string_view name = without_newline(name_column(first));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  e.name = name;
  e.offline = entry_offline(entry);
  const std::string_view size = column_text(first, SIZE_COLUMN, SIZE_TEXT_WIDTH);
  // Tells a column without a number, which leaves size unset, from a written zero, which sets it
  // to 0.
  bool has_digit = false;
  for (char c : size) has_digit = has_digit || digit(c);
  if (!e.offline && has_digit) e.size = size_text_value(size);
  e.date = entry_date(first);
  if (text != EntryText::lines) e.description = entry_description(entry);
  if (text != EntryText::description) {
    e.lines.reserve(entry.lines.size());
    for (std::size_t i = 0; i < entry.lines.size(); ++i)
      e.lines.emplace_back(without_newline(entry.lines[i]));
  }
  // Only the answer is kept; the path that find takes is dropped. Without a locator exists keeps
  // its initial value.
  if (locator != nullptr) {
    std::string path;
    e.exists = locator->find(first, path);
  }
  return e;
}

// A record's position in the file is its area number, so the records are read in order from the
// start and each is counted, searchable or not.
std::vector<int> searchable_areas(const AreaTable& areas, std::string& problem) {
  std::vector<int> numbers;
  const std::string path = areas.location.bbs_dir + "kofarea.dat";
  DosFile f;
  if (!f.open(path, Access::read, Share::deny_none)) {
    problem = path + ": " + error_text(f.error());
    return numbers;
  }
  std::vector<std::uint8_t> record(AREA_RECORD_SIZE);
  for (int number = 1; number <= areas.count(); ++number) {
    const long got = f.read(record.data(), record.size());
    if (got < 0) {
      problem = path + ": " + error_text(f.error());
      // Drops the numbers gathered so far, so a read error never passes for a short but complete
      // list.
      return {};
    }
    // The external areas follow the last whole record.
    if (got < static_cast<long>(AREA_RECORD_SIZE)) break;
    if (record[AREA_SEARCHABLE] != 0) numbers.push_back(number);
  }
  return numbers;
}

std::string export_lists(const AreaTable& areas, const ExportRequest& request,
                         const ExportHeader& header, ExportWriter& writer, Reporter& reporter,
                         const std::function<void(int number, int place, int count)>& progress) {
  // All numbers are checked before begin, so a wrong one late in the request stops the run before
  // the writer has been given anything.
  for (int number : request.areas) {
    if (number < 1 || number > areas.count()) {
      return "Area " + std::to_string(number) + " is not in the area table (" +
             std::to_string(areas.count()) + (areas.count() == 1 ? " area)" : " areas)");
    }
  }
  writer.begin(header);
  const int count = static_cast<int>(request.areas.size());
  int place = 0;
  for (int number : request.areas) {
    ++place;
    if (progress) progress(number, place, count);
    const int index = number - 1;
    const area_entry a = areas.at(index);
    ExportArea area;
    area.number = number;
    area.description = a.description;
    area.directory = a.path;
    area.cdrom = a.kind != AREA_NORMAL && a.kind != AREA_EXTERNAL;
    {
      // The loaded list lives only in this block and is freed before the filled area goes to the
      // writer.
      FileList list;
      const ListOutcome loaded = load_file_list(list, areas, index, reporter);
      switch (loaded.kind) {
        case ListOutcome::done:
        case ListOutcome::done_with_remark:
          break;
        case ListOutcome::missing:
          // An area without a list has no files yet.
          writer.area(area);
          continue;
        case ListOutcome::in_use:
          return "Area " + std::to_string(number) + ": " + loaded.first +
                 " is in use by another program";
        case ListOutcome::failed:
          return "Area " + std::to_string(number) + ": " + loaded.first +
                 (loaded.second.empty() ? "" : ": " + loaded.second);
      }
      area.has_list = true;
      // files and bytes cover the whole list even when since is set; only entries is filtered. A
      // writer that wants the totals of the newer files has to add them up itself.
      area.files = list.entries.size();
      std::optional<FileLocator> locator;
      if (request.look_for_files) locator.emplace(areas, index);
      if (!request.since) area.entries.reserve(list.entries.size());
      for (const file_entry& entry : list.entries) {
        area.bytes += entry_size(entry);
        if (request.since) {
          const std::optional<ExportDate> date =
              entry.lines.empty() ? std::nullopt : entry_date(entry.lines[0]);
          // An entry without a readable date counts as not new. One dated exactly on the since day
          // is kept.
          if (!date || *date < *request.since) continue;
        }
        area.entries.push_back(export_entry(entry, locator ? &*locator : nullptr, request.text));
      }
    }
    writer.area(area);
  }
  return writer.finish();
}

std::string iso_time(const std::tm& t) {
  std::string text = format_time("%Y-%m-%dT%H:%M:%S%z", t);
  // "+0100" becomes "+01:00".
  if (text.size() >= 5 && (text[text.size() - 5] == '+' || text[text.size() - 5] == '-'))
    text.insert(text.size() - 2, ":");
  return text;
}

}  // namespace koram
