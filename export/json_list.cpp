/*
 * Writes the area lists as one JSON object, converting CP437 text to escaped UTF-8 on the way.
 * JsonWriter gathers text in a buffer and passes it to the OutputFile in pieces; begin opens the
 * object and its areas array, each area adds one element, and finish closes both and commits. The
 * calls must come in that order, since each continues the text where the last one stopped.
 */
#include "export/json_list.h"

#include <array>
#include <cstdio>

#include "export/output_file.h"
#include "platform/terminal/cp437.h"

namespace koram {

namespace {

// The UTF-8 form of each CP437 byte, made once.
const std::array<std::string, 256>& utf8_table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const char32_t c = b < 0x20 || b == 0x7f ? static_cast<char32_t>(b)
                                               : cp437_to_unicode(static_cast<std::uint8_t>(b));
      std::string& s = t[static_cast<std::size_t>(b)];
      if (c == '"') {
        s = "\\\"";
      } else if (c == '\\') {
        s = "\\\\";
      } else if (c < 0x20 || c == 0x7f) {
        // Six characters and the terminating null fit.
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
        s = esc;
      } else {
        append_utf8(s, c);
      }
    }
    return t;
  }();
  return table;
}

class JsonWriter final : public ExportWriter {
 public:
  explicit JsonWriter(OutputFile& out) : out_(out) {}

  void begin(const ExportHeader& header) override {
    text_ = "{\"generated\": ";
    append_json_string(text_, header.generated);
    text_ += ", \"bbs_directory\": ";
    append_json_string(text_, header.bbs_directory);
    text_ += ", \"areas\": [";
    flush();
  }

  void area(const ExportArea& area) override {
    // The separator goes before an element, so the last one has no trailing comma, which JSON
    // forbids. The entries below do the same with first.
    text_ += first_area_ ? "\n" : ",\n";
    first_area_ = false;
    text_ += " {\"number\": " + std::to_string(area.number) + ", \"description\": ";
    append_json_string(text_, area.description);
    text_ += ", \"directory\": ";
    append_json_string(text_, area.directory);
    text_ += area.cdrom ? ", \"cdrom\": true" : ", \"cdrom\": false";
    text_ += ", \"files\": " + std::to_string(area.files) +
             ", \"bytes\": " + std::to_string(area.bytes) + ", \"entries\": [";
    bool first = true;
    for (const ExportEntry& e : area.entries) {
      text_ += first ? "\n  {\"name\": " : ",\n  {\"name\": ";
      first = false;
      append_json_string(text_, e.name);
      text_ += ", \"size\": ";
      // A missing size or date is written as null, so a reader can tell an unknown size from 0.
      text_ += e.size ? std::to_string(*e.size) : "null";
      text_ += e.offline ? ", \"offline\": true, \"date\": " : ", \"offline\": false, \"date\": ";
      if (e.date) {
        text_ += '"';
        text_ += iso_date(*e.date);
        text_ += '"';
      } else {
        text_ += "null";
      }
      text_ += ", \"description\": [";
      for (std::size_t i = 0; i < e.description.size(); ++i) {
        if (i > 0) text_ += ", ";
        append_json_string(text_, e.description[i]);
      }
      text_ += e.exists ? "], \"exists\": true}" : "], \"exists\": false}";
      // Passing the text on at 65536 bytes keeps a large area from piling up in memory as JSON;
      // the buffer can exceed that by at most one entry.
      if (text_.size() >= (std::size_t{1} << 16)) flush();
    }
    text_ += "]}";
    flush();
  }

  std::string finish() override {
    text_ += "\n]}\n";
    // The closing text must reach the file before the commit. An empty problem afterwards means
    // success.
    flush();
    std::string problem;
    out_.commit(problem);
    return problem;
  }

 private:
  void flush() {
    out_.write(text_);
    text_.clear();
  }

  OutputFile& out_;
  std::string text_;
  bool first_area_ = true;
};

}  // namespace

void append_json_string(std::string& out, std::string_view cp437) {
  const std::array<std::string, 256>& table = utf8_table();
  out += '"';
  for (char c : cp437) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index. Plain ASCII skips the table, except the quote and the backslash, which need their
    // escapes.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\')
      out += c;
    else
      out += table[b];
  }
  out += '"';
}

std::unique_ptr<ExportWriter> make_json_writer(OutputFile& out) {
  return std::make_unique<JsonWriter>(out);
}

}  // namespace koram
