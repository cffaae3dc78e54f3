/*
 * Lays the exported areas out as plain text, a banner for each area with its entries below, and
 * keeps running totals for the closing line. begin settles whether this is the full list or the
 * newer files, and the later calls depend on that. Entries are printed from their raw lines, so
 * the export must have filled lines and not just description. Text goes through entry, which
 * splits at the marks, then piece, which wraps.
 */
#include "export/text_list.h"

#include <string_view>

#include "export/output_file.h"
#include "file_list/list_text.h"
#include "platform/files/text.h"

namespace koram {

namespace {

// No line reaches the 80th column, where a terminal would wrap it.
constexpr std::size_t LINE_WIDTH = 79;
constexpr std::size_t BANNER_WIDTH = LINE_WIDTH;
constexpr char CTRL_Z = '\x1a';

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return thousands(n) + " " + std::string(n == 1 ? one : many);
}

class TextListWriter final : public ExportWriter {
 public:
  explicit TextListWriter(OutputFile& out) : out_(out) {}

  void begin(const ExportHeader& header) override {
    newer_ = header.since.has_value();
    since_ = newer_ ? iso_date(*header.since) : "";
    // The first ten characters of the ISO time are its date.
    const std::string as_of = header.generated.substr(0, 10);
    line(newer_ ? "New files since " + since_ + " (as of " + as_of + ")"
                : "All files as of " + as_of);
  }

  void area(const ExportArea& area) override {
    // Returns before the counters, so a skipped area leaves no trace in the totals.
    if (newer_ && area.entries.empty()) return;
    ++areas_;
    std::uint64_t files = area.files;
    std::uint64_t bytes = area.bytes;
    // The area's own counts cover its whole list, so the newer files are added up from the entries
    // present. An entry without a size adds 0.
    if (newer_) {
      files = area.entries.size();
      bytes = 0;
      for (const ExportEntry& e : area.entries) bytes += e.size.value_or(0);
    }
    files_ += files;
    bytes_ += bytes;

    line("");
    rule();
    std::string title = "Area " + std::to_string(area.number) + ": " + area.description;
    // The text is CP437, one byte to a character, so cutting at a byte splits none.
    if (title.size() > BANNER_WIDTH) title.resize(BANNER_WIDTH);
    line(title);
    std::string count;
    if (files == 0 && newer_) {
      count = "No new files";
    } else if (files == 0) {
      count = "No files";
    } else {
      count = plural(files, newer_ ? "new file" : "file", newer_ ? "new files" : "files") + ", " +
              plural(bytes, "byte", "bytes");
    }
    if (area.cdrom) count += ", CD-ROM";
    line(count);
    rule();
    for (const ExportEntry& e : area.entries) entry(e);
  }

  std::string finish() override {
    line("");
    rule();
    std::string total =
        "Total: " + plural(files_, newer_ ? "new file" : "file", newer_ ? "new files" : "files") +
        ", " + plural(bytes_, "byte", "bytes");
    if (!newer_) total += " in " + plural(areas_, "area", "areas");
    line(total);
    // The Ctrl-Z follows the last CR LF directly and has no line end of its own.
    out_.write(std::string_view(&CTRL_Z, 1));
    std::string problem;
    // problem stays empty when the commit succeeds, which is the answer for success.
    out_.commit(problem);
    return problem;
  }

 private:
  void line(std::string_view text) {
    out_.write(text);
    out_.write("\r\n");
  }
  void rule() { line(std::string(BANNER_WIDTH, '=')); }

  // The entry's lines, each line-break mark making a new line under the
  // description column.
  void entry(const ExportEntry& e) {
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
      std::string_view rest = e.lines[i];
      // Only the first piece of the first line starts at the left; it carries the name, size and
      // date columns.
      bool first_piece = i == 0;
      // A continuation line's leading mark only says it continues.
      if (i > 0 && !rest.empty() && rest.front() == LINE_BREAK_MARK) rest.remove_prefix(1);
      for (;;) {
        const std::size_t mark = rest.find(LINE_BREAK_MARK);
        piece(rest.substr(0, mark), first_piece);
        if (mark == std::string_view::npos) break;
        rest.remove_prefix(mark + 1);
        first_piece = false;
      }
    }
  }

  // One piece: the first from column 0, every other one under the
  // description column; what passes the last column goes on under the
  // description column, broken after a blank where there is one.
  void piece(std::string_view text, bool from_left) {
    static const std::string indent(DESCRIPTION_COLUMN, ' ');
    std::size_t room = from_left ? LINE_WIDTH : LINE_WIDTH - DESCRIPTION_COLUMN;
    for (;;) {
      // An empty piece gets no indent, so its line has no trailing blanks.
      if (!from_left && !text.empty()) out_.write(indent);
      if (text.size() <= room) return line(text);
      // The search includes the position just past the room, so a word that fills the room exactly
      // stays whole. With room for 46, a blank at index 46 gives a cut of 47, and trimming the
      // blank leaves 46 characters. Without a blank, or with one only at the very start, the text
      // is cut hard at the room, which also makes sure each round takes something off.
      std::size_t cut = text.rfind(' ', room);
      cut = cut == std::string_view::npos || cut == 0 ? room : cut + 1;
      std::string_view part = text.substr(0, cut);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      line(part);
      text.remove_prefix(cut);
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      // Only blanks were left over, so no empty line is added for them.
      if (text.empty()) return;
      from_left = false;
      room = LINE_WIDTH - DESCRIPTION_COLUMN;
    }
  }

  OutputFile& out_;
  bool newer_ = false;
  std::string since_;
  std::uint64_t areas_ = 0;
  std::uint64_t files_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace

std::unique_ptr<ExportWriter> make_text_list_writer(OutputFile& out) {
  return std::make_unique<TextListWriter>(out);
}

}  // namespace koram
