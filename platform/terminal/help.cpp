/*
 * Shows pages of help text in a window, found by topic through an index file. help_open reads the
 * index into memory as topics with byte offsets and keeps the text file open; help_show looks up a
 * topic, seeks to its offset and reads one page at a time as the user moves. All functions share
 * one static state, which help_close resets except for the help key. help_show also works without
 * an open index and then says that it has no information.
 */
#include "platform/terminal/help.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/window.h"

namespace koram {
namespace {

namespace fs = std::filesystem;

// Reading the index stops at this many topics; later ones cannot be found.
constexpr std::size_t MAX_TOPICS = 255;
// A line of the text file longer than this is split into rows of this length.
constexpr std::size_t ROW_CHARS = 51;
// The CP437 double horizontal line, used to fill out the key label in the bottom border.
constexpr unsigned char DOUBLE_LINE = 0xCD;

// unique_ptr calls this for a non-null pointer only, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// text is the whole index line with its leading '%'; offset is the byte position in the text file
// where the topic's first page starts.
struct Topic {
  std::string text;
  long offset = 0;
};

// The initial values place the window when help_show runs without a help_open before it.
// text_error holds the errno value from opening the text file, kept until a topic is asked for.
struct HelpState {
  int row = 2, col = 14, width = 50, height = 20;
  std::uint8_t attr = 0x07;
  std::vector<Topic> topics;
  FilePtr text_file;
  std::string text_name;  // the text file's name, for the message when it is missing
  int text_error = 0;
  Key help_key = 0;
};

HelpState& state() {
  static HelpState s;
  return s;
}

// The file called name in dir: of exactly that name, else of that name in
// another case.
std::optional<fs::path> find_in_dir(const std::string& dir, const std::string& name) {
  // An empty directory name stands for the current directory.
  fs::path d = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code ec;
  if (fs::is_regular_file(d / name, ec)) return d / name;
  // Errors go to ec instead of being thrown, so a directory that is missing or cannot be read just
  // ends the search with no file.
  for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_ignoring_case(it->path().filename().string(), name) && it->is_regular_file(ec))
      return it->path();
  }
  return std::nullopt;
}

// The index in text mode: CR LF is a line end and a Ctrl-Z ends the file.
std::vector<Topic> read_index(std::FILE* f) {
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = std::fgetc(f)) != EOF && c != 0x1A;) {
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  // A last line without a line end still counts; it may be the number of the last topic.
  if (!line.empty()) lines.push_back(std::move(line));

  std::vector<Topic> topics;
  for (std::size_t i = 0; i < lines.size() && topics.size() < MAX_TOPICS; ++i) {
    // A '%' on the very last line is skipped because no number can follow it.
    if (lines[i].empty() || lines[i][0] != '%' || i + 1 >= lines.size()) continue;
    // A topic without a number on the next line has no page to show.
    const std::string& num = lines[i + 1];
    std::size_t p = num.find_first_not_of(' ');
    // The loop goes on with the next line itself, so of two '%' lines in a row the second can
    // still become a topic.
    if (p == std::string::npos || num[p] < '0' || num[p] > '9') continue;
    long offset = 0;
    // Reading stops at the first character that is no digit: "  120 x" gives 1, 12, then 120.
    for (; p < num.size() && num[p] >= '0' && num[p] <= '9'; ++p)
      offset = offset * 10 + (num[p] - '0');
    topics.push_back({lines[i], offset});
    // Steps over the number line, which has been used.
    ++i;
  }
  return topics;
}

// Writes on the plain screen at its cursor, as console output before any window.
void plain_print(std::string_view text) {
  Screen& s = screen();
  for (char ch : text) {
    // Wrapping waits for the next character, so a newline right after a full row moves down one
    // row, not two. On the last row the cursor returns to column 0 without scrolling.
    if (ch == '\n' || s.cursor_col >= SCREEN_COLS) {
      s.cursor_col = 0;
      if (s.cursor_row < SCREEN_ROWS - 1) ++s.cursor_row;
      if (ch == '\n') continue;
    }
    s.at(s.cursor_row, s.cursor_col++).ch = static_cast<std::uint8_t>(ch);
  }
}

// One window's worth of rows. next_offset has a meaning only when has_next is true.
struct Page {
  std::vector<std::string> rows;
  bool has_next = false;
  long next_offset = 0;
};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// One line of the text file with its line end, or nothing at the end of the file.
bool read_line(std::FILE* f, std::string& line) {
  // The line end stays in the string, so a blank line is not empty and cannot be mistaken for the
  // end of the file.
  line.clear();
  int c = 0;
  while ((c = std::fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

// Collects rows from offset until "*END*", a ".cp" page mark, the end of the file or a full page.
// A failed seek gives an empty page with no next one.
Page read_page(std::FILE* f, long offset, std::size_t max_rows) {
  Page page;
  if (std::fseek(f, offset, SEEK_SET) != 0) return page;
  std::string line;
  for (;;) {
    const long line_start = std::ftell(f);
    if (!read_line(f, line)) return page;
    if (starts_with(line, "*END*")) return page;
    if (starts_with(line, ".cp")) {
      // A page mark just before the topic's end starts no further page.
      const long after = std::ftell(f);
      // Looking ahead moves the file position, which does no harm because each page read starts
      // with its own seek.
      std::string peek;
      if (read_line(f, peek) && !starts_with(peek, "*END*")) {
        page.has_next = true;
        page.next_offset = after;
      }
      return page;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::size_t k = 0;
    // Runs at least once so that a blank line takes up a row. A line of 120 characters gives rows
    // of 51, 51 and 18. If the page is full after the first, the next page starts at line_start +
    // 51, in the middle of the line.
    do {
      if (page.rows.size() >= max_rows) {
        page.has_next = true;
        page.next_offset = line_start + static_cast<long>(k);
        return page;
      }
      page.rows.push_back(line.substr(k, ROW_CHARS));
      k += ROW_CHARS;
    } while (k < line.size());
  }
}

// Matches on the start of the index line, and the first match in file order wins. The pointer is
// good until the topics are replaced by help_open or help_close.
const Topic* find_topic(std::string_view topic) {
  for (const Topic& t : state().topics)
    if (starts_with(t.text, topic)) return &t;
  return nullptr;
}

void show_page(Window& w, const Page& page, std::size_t number) {
  // Bit 0x08 is the intensity bit of the foreground color, so the label stands out from the
  // border.
  const std::uint8_t mark = static_cast<std::uint8_t>(w.border_attr() | 0x08);
  w.clear();
  for (std::size_t r = 0; r < page.rows.size(); ++r) w.put(static_cast<int>(r), 0, page.rows[r]);
  // The labels are all 14 characters long ("[ PGDN ]" is 8, plus 6 line characters), so a shorter
  // one covers what the previous page left in the border.
  const std::string six(6, static_cast<char>(DOUBLE_LINE));
  std::string keys;
  if (number == 0)
    keys = page.has_next ? "[ PGDN ]" + six : std::string(14, static_cast<char>(DOUBLE_LINE));
  else
    keys = page.has_next ? "[ PGUP, PGDN ]" : "[ PGUP ]" + six;
  w.title_bottom(keys, Align::left, mark);
}

}  // namespace

bool help_open(int row, int col, int width, int height, std::uint8_t attr,
               std::string_view base_name, std::span<const std::string> dirs) {
  // Closes the earlier text file and drops its topics first, so a failed open does not leave old
  // help behind.
  help_close();
  HelpState& s = state();
  s.row = row;
  s.col = col;
  s.width = width;
  s.height = height;
  s.attr = attr;

  const std::string base(base_name);
  // The first directory whose index can be opened decides; the text file is looked for in that
  // same directory. A missing text file still counts as success here and is reported by help_show.
  for (const std::string& dir : dirs) {
    std::optional<fs::path> ndx = find_in_dir(dir, base + ".NDX");
    if (!ndx) continue;
    FilePtr f(std::fopen(ndx->c_str(), "rbe"));
    if (!f) continue;
    s.topics = read_index(f.get());
    s.text_name = base + ".HLP";
    std::optional<fs::path> hlp = find_in_dir(dir, s.text_name);
    if (hlp) s.text_file.reset(std::fopen(hlp->c_str(), "rbe"));
    // errno must be read right after fopen, before another call can change it.
    s.text_error = s.text_file ? 0 : (hlp ? errno : ENOENT);
    return true;
  }

  // Without a started console the message goes to standard output and no key is waited for.
  if (!console_started()) {
    std::fputs("Can't find index file\nPress any key to continue...\n", stdout);
    std::fflush(stdout);
    return false;
  }
  plain_print("Can't find index file\n");
  plain_print("Press any key to continue...");
  read_key();
  return false;
}

void help_close() {
  HelpState& s = state();
  // The help key is a setting of its own, not part of the open help file, so it survives the
  // reset. Assigning the fresh state closes the text file.
  const Key k = s.help_key;
  s = HelpState{};
  s.help_key = k;
}

void help_set_attr(std::uint8_t attr) { state().attr = attr; }

int help_topic_count() { return static_cast<int>(state().topics.size()); }

void help_show(std::string_view topic) {
  HelpState& s = state();
  Window w(s.row, s.col, s.width, s.height, s.attr, s.attr, Border::double_line, false);
  w.title_top("[ ESC to quit ]", Align::left, static_cast<std::uint8_t>(s.attr | 0x08));
  CursorKeeper cursor(true);

  const Topic* t = find_topic(topic);
  if (!t || !s.text_file) {
    if (t)
      w.printf(" Can't open %s\n %s\n", s.text_name.c_str(), std::strerror(s.text_error));
    else
      w.printf(" Sorry... No info on %s\n", std::string(topic).c_str());
    w.print(" Press any key to continue...");
    read_key();
    return;
  }

  // At least one row, since a page of none would name its own start as the next page and never
  // move on.
  const std::size_t rows = static_cast<std::size_t>(std::max(s.height, 1));
  // Page starts depend on the text read before them and cannot be worked out backwards, so they
  // are remembered for PgUp.
  std::vector<long> starts{t->offset};  // the pages seen so far
  std::size_t number = 0;
  Page page = read_page(s.text_file.get(), starts[0], rows);
  for (;;) {
    show_page(w, page, number);
    Key k = read_key();
    if (k == key::ESC) break;
    if (k == key::PGDN && page.has_next) {
      // A start is added only on the first visit. From page 0, PgDn makes number 1, equal to the
      // size, and adds one; after PgUp, a second PgDn finds it already there.
      if (++number == starts.size()) starts.push_back(page.next_offset);
    } else if (k == key::PGUP && number > 0) {
      --number;
    } else {
      // Other keys show the same page again without reading the file.
      continue;
    }
    page = read_page(s.text_file.get(), starts[number], rows);
  }
}

// Key 0 means no help key; the field editor never treats it as a request for help.
void set_help_key(Key k) { state().help_key = k; }
Key help_key() { return state().help_key; }

}  // namespace koram
