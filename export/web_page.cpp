/*
 * Writes an export as two files in one directory: a script that assigns all areas and entries to
 * one variable, and the page itself. begin makes the directory and a temporary file, area appends
 * its text to a shared buffer that write_out empties, and finish closes the script and gives both
 * files their names. The first failure is kept in problem_; after it area does nothing and finish
 * only cleans up and returns it. The free functions below turn raw text into script strings and
 * URL parts.
 */
#include "export/web_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/files/file_error.h"
#include "platform/files/temp_file.h"
#include "platform/terminal/cp437.h"

namespace koram {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Written out whenever this much has gathered, so a big export holds no more
// than one area and a little text in memory.
constexpr std::size_t FLUSH_AT = 1 << 16;

std::string number_text(std::uint64_t n) { return std::to_string(n); }

class WebPageWriter : public ExportWriter {
 public:
  WebPageWriter(std::string directory, std::string url_prefix)
      : directory_(std::move(directory)), url_prefix_(std::move(url_prefix)) {}

  void begin(const ExportHeader& header) override {
    if (!make_directory()) return;
    int err = 0;
    // Built in place inside the optional, so that finish can destroy it at a moment of its own
    // choosing.
    entries_.emplace();
    if (!entries_->create(directory_, err)) {
      fail("cannot write in", directory_, err);
      return;
    }
    buffer_ = "var KORAM_LISTS = {\"generated\": " + script_string(header.generated) +
              ", \"bbs_directory\": " + script_string(cp437_to_utf8(header.bbs_directory)) +
              ", \"areas\": [";
  }

  void area(const ExportArea& area) override {
    if (!problem_.empty()) return;
    // Here areas_ serves as the separator test: a comma goes ahead of every area but the first.
    if (areas_ > 0) buffer_ += ',';
    ++areas_;
    buffer_ += "\n{\"number\": " + std::to_string(area.number) +
               ", \"description\": " + script_string(cp437_to_utf8(area.description)) +
               ", \"directory\": " + script_string(cp437_to_utf8(area.directory));
    // Without a prefix both the area's url and the encoded name in each entry are left out, so the
    // entries have five fields instead of six.
    const bool links = !url_prefix_.empty();
    if (links) buffer_ += ", \"url\": " + script_string(area_url(url_prefix_, area.directory));
    buffer_ += std::string(", \"cdrom\": ") + (area.cdrom ? "true" : "false") +
               ", \"has_list\": " + (area.has_list ? "true" : "false") +
               ", \"files\": " + number_text(area.files) +
               ", \"bytes\": " + number_text(area.bytes) + ", \"entries\": [";
    bool first = true;
    for (const ExportEntry& e : area.entries) {
      // An entry is an array, and position alone tells its fields apart: name, size, date,
      // description, offline flag, then the encoded name. A.ZIP with 100 bytes gives
      // "A.ZIP",100,"1995-01-01","One\nTwo",0. A change of order here changes the meaning for
      // whatever reads the data.
      buffer_ += first ? "\n[" : ",\n[";
      first = false;
      buffer_ += script_string(cp437_to_utf8(e.name));
      buffer_ += ',';
      buffer_ += e.size ? number_text(*e.size) : "null";
      buffer_ += ',';
      buffer_ += e.date ? "\"" + iso_date(*e.date) + "\"" : "null";
      buffer_ += ',';
      std::string description;
      for (std::size_t i = 0; i < e.description.size(); ++i) {
        // The pieces become one string with a newline between them, which script_string then
        // writes as an escape.
        if (i > 0) description += '\n';
        description += cp437_to_utf8(e.description[i]);
      }
      buffer_ += script_string(description);
      buffer_ += e.offline ? ",1" : ",0";
      if (links) {
        buffer_ += ',';
        // The name is encoded from its CP437 bytes, not from the UTF-8 form shown in the first
        // field: byte 82 hex becomes %82.
        buffer_ += script_string(percent_encoded(e.name));
      }
      buffer_ += ']';
      // A large area is written out in parts. On failure write_out has already set problem_, so
      // returning is enough.
      if (buffer_.size() >= FLUSH_AT && !write_out()) return;
    }
    buffer_ += "]}";
    write_out();
  }

  std::string finish() override {
    if (problem_.empty()) {
      buffer_ += "\n]};\n";
      if (write_out()) place_files();
    }
    // Has to come before the rmdir: a temporary file that never took its name would keep the
    // directory from being empty.
    entries_.reset();
    // A directory that was there before the export is left alone.
    if (!problem_.empty() && made_directory_) {
      // Only when it is still empty: nothing of ours is in it by now.
      ::rmdir(directory_.c_str());
    }
    return problem_;
  }

 private:
  bool make_directory() {
    struct stat st;
    if (::stat(directory_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return true;
      fail("cannot make the directory", directory_, ENOTDIR);
      return false;
    }
    // Makes the last level only; a missing parent is reported as an error. The process's umask
    // narrows the mode.
    if (::mkdir(directory_.c_str(), 0777) != 0) {
      fail("cannot make the directory", directory_, errno);
      return false;
    }
    made_directory_ = true;
    return true;
  }

  // Needs the temporary file from begin, so callers must have seen that problem_ is empty. The
  // buffer is cleared only once all of it is written.
  bool write_out() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t n = ::write(entries_->fd(), rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", path("entries.js"), errno);
        return false;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
    return true;
  }

  // The page first into a file of its own, then both take their names: the
  // data first, so a page is never left with data that is not all there.
  void place_files() {
    int err = 0;
    TempFile page;
    if (!page.create(directory_, err)) {
      fail("cannot write in", directory_, err);
      return;
    }
    const std::string_view source = web_page_source();
    std::string_view rest = source;
    while (!rest.empty()) {
      const ssize_t n = ::write(page.fd(), rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", path("index.html"), errno);
        return;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Both files are flushed before either is renamed, so a failure to store one of them leaves
    // both names as they were.
    if (!entries_->flush(err) || !page.flush(err)) {
      fail("cannot write in", directory_, err);
      return;
    }
    if (!entries_->rename_over(path("entries.js"), err)) {
      fail("cannot write", path("entries.js"), err);
      return;
    }
    if (!page.rename_over(path("index.html"), err)) {
      fail("cannot write", path("index.html"), err);
      ::unlink(path("entries.js").c_str());
      return;
    }
  }

  std::string path(const char* name) const {
    std::string p = directory_;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + name;
  }

  void fail(const char* what, const std::string& where, int err) {
    // Later failures are mostly consequences of the first, so the first reason is the one kept.
    if (problem_.empty()) problem_ = std::string(what) + " " + where + ": " + error_text(err);
  }

  std::string directory_;
  std::string url_prefix_;
  std::optional<TempFile> entries_;
  std::string buffer_;
  std::string problem_;
  int areas_ = 0;
  bool made_directory_ = false;
};

}  // namespace

std::unique_ptr<ExportWriter> make_web_page_writer(const std::string& directory,
                                                   const std::string& url_prefix) {
  return std::make_unique<WebPageWriter>(directory, url_prefix);
}

std::string percent_encoded(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Through a signed char, bytes from 80 hex up would be negative and the shift below would
    // index outside HEX.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    // Letters, digits and four marks stand as they are; every other byte becomes a percent sign
    // and two hex digits, so "A B#.ZIP" gives "A%20B%23.ZIP".
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

std::string area_url(std::string_view url_prefix, std::string_view dos_directory) {
  std::string url(url_prefix);
  if (dos_directory.size() >= 2 && dos_directory[1] == ':') dos_directory.remove_prefix(2);
  std::size_t start = 0;
  while (start <= dos_directory.size()) {
    std::size_t end = dos_directory.find('\\', start);
    if (end == std::string_view::npos) end = dos_directory.size();
    const std::string_view part = dos_directory.substr(start, end - start);
    // A leading, doubled or trailing backslash gives an empty part, which adds no slash.
    if (!part.empty()) {
      if (url.empty() || url.back() != '/') url += '/';
      // Each part is encoded by itself; encoding the joined path would turn its slashes into %2F.
      url += percent_encoded(part);
    }
    start = end + 1;
  }
  // The result ends in exactly the slash a file name can follow, also when there were no parts: an
  // empty prefix then gives "/".
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

// Returns the text with its quotes, ready to stand in the script. Expects UTF-8; bytes that need
// no escape are copied unchanged.
std::string script_string(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      // Nothing in a text can close the script element, open an HTML
      // comment in it, or start markup.
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else if (c == 0xE2 && i + 2 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line in older scripts.
          out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the other two bytes of the three-byte character; the loop's own step passes the
          // first.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace koram
