// What a list for callers holds: the areas chosen and, for each, its entries
// read as the file area screen reads them. The readers fill it one area at a
// time and hand it to a writer, so no more than one area's list is held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koram {

// A date column read with the year-2000 rule of the sort.
struct ExportDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const ExportDate&) const = default;
};

// "YYYY-MM-DD".
std::string iso_date(const ExportDate& date);

struct ExportEntry {
  std::string name;                   // the file name as the list gives it (CP437)
  std::optional<std::uint64_t> size;  // bytes the size column gives; none for OFFLINE
  bool offline = false;
  std::optional<ExportDate> date;  // none when the date column is no date
  // The description's lines as the description viewer shows them (CP437),
  // line-break marks made into lines.
  std::vector<std::string> description;
  // The entry's lines as they stand in the list (CP437, no line ends): the
  // first line and its continuation lines.
  std::vector<std::string> lines;
  bool exists = false;  // the file is in the area's directories
};

struct ExportArea {
  int number = 0;           // the area number (1 for the first)
  std::string description;  // CP437
  std::string directory;    // the DOS directory, "C:\KO\FILES\UTILS\"
  bool cdrom = false;
  bool has_list = false;             // the area's list exists and was read
  std::uint64_t files = 0;           // entries in the list (every entry, OFFLINE ones too)
  std::uint64_t bytes = 0;           // the sum of their size columns
  std::vector<ExportEntry> entries;  // for newfiles, only the entries chosen
};

// What the whole document says of itself.
struct ExportHeader {
  std::string generated;            // ISO 8601 local time with offset
  std::string bbs_directory;        // the DOS BBS directory, "C:\KO\"
  std::optional<ExportDate> since;  // for newfiles: the first date included
};

// Writes one document. begin, then area for each area in order, then
// finish; finish answers "" when every file is in place under its name, or
// the reason it is not (then nothing of the document is left behind).
class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void begin(const ExportHeader& header) = 0;
  virtual void area(const ExportArea& area) = 0;
  virtual std::string finish() = 0;
};

}  // namespace koram
