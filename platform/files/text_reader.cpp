#include "platform/files/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/dos_file.h"

namespace koram {
namespace {

constexpr std::size_t kTextChunk = 64 * 1024;

// Where the first line feed, carriage return or Ctrl-Z lies in p[from, to),
// or to: each is looked for with memchr, only up to the nearest found yet.
std::size_t first_line_stop(const char* p, std::size_t from, std::size_t to) {
  for (char c : {'\n', '\r', CTRL_Z}) {
    const void* hit = std::memchr(p + from, c, to - from);
    if (hit != nullptr) to = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
  }
  return to;
}

}  // namespace

bool read_text_line(std::string_view bytes, std::size_t& pos, std::size_t max_chars,
                    std::string& line, bool* ended) {
  line.clear();
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  while (line.size() < max_chars && pos < n) {
    std::size_t stop = std::min(n, pos + (max_chars - line.size()));
    std::size_t j = first_line_stop(p, pos, stop);
    line.append(p + pos, j - pos);
    pos = j;
    if (j == stop) continue;
    if (p[j] == CTRL_Z) {
      // Nothing after a Ctrl-Z is text.
      if (ended != nullptr) {
        *ended = true;
      } else {
        pos = n;
      }
      break;
    }
    if (p[j] == '\n') {
      line += '\n';
      ++pos;
      break;
    }
    if (j + 1 < n && p[j + 1] == '\n') {
      line += '\n';
      pos += 2;
      break;
    }
    line += '\r';  // a carriage return on its own is an ordinary character
    ++pos;
  }
  return !line.empty();
}

TextReader::TextReader(DosFile& file) : file_(&file) {}

TextReader::TextReader(BlockReader read) : read_(std::move(read)) {}

TextReader::TextReader(std::string_view text) : view_(text), exhausted_(true) {}

bool TextReader::gets(std::string& line, std::size_t max_chars) {
  line.clear();
  if (ended_ || failed_) return false;
  // A line takes at most max_chars characters and a CR LF, and one byte more
  // is looked at: with that much in hand it is the line the whole text gives.
  if (!exhausted_ && view_.size() - pos_ < max_chars + 3) refill(max_chars + 3);
  if (failed_) return false;
  return read_text_line(view_, pos_, max_chars, line, &ended_);
}

bool TextReader::get_line(std::string& line) {
  line.clear();
  if (ended_ || failed_) return false;
  // More is read until the bytes in hand hold the line's end: a line feed, or
  // a Ctrl-Z ahead of it. A carriage return before either is then followed
  // by the byte that tells whether it ends the line.
  for (;;) {
    if (exhausted_) break;
    const char* start = view_.data() + pos_;
    const std::size_t left = view_.size() - pos_;
    const void* feed = left == 0 ? nullptr : std::memchr(start, '\n', left);
    const std::size_t upto =
        feed == nullptr ? left : static_cast<std::size_t>(static_cast<const char*>(feed) - start);
    if (feed != nullptr || (upto > 0 && std::memchr(start, CTRL_Z, upto) != nullptr)) break;
    refill(left + kTextChunk);
    if (failed_) return false;
  }
  const std::size_t left = view_.size() - pos_;
  return read_text_line(view_, pos_, left == 0 ? 1 : left, line, &ended_);
}

bool TextReader::rest_behind_end(std::string& out) {
  out.clear();
  if (!ended_ || failed_) return !failed_;
  out.assign(view_.substr(std::min(view_.size(), pos_ + 1)));
  pos_ = view_.size();
  while (!exhausted_) read_chunk(out);
  return !failed_;
}

void TextReader::read_chunk(std::string& into) {
  const std::size_t had = into.size();
  into.resize(had + kTextChunk);
  long got = 0;
  if (file_ != nullptr) {
    got = file_->read(into.data() + had, kTextChunk);
    if (got < 0) err_ = file_->error();
  } else if (read_) {
    got = read_(into.data() + had, kTextChunk);
    if (got < 0) err_ = EIO;
  }
  into.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got <= 0) {
    exhausted_ = true;
    failed_ = got < 0;
  }
}

void TextReader::refill(std::size_t wanted) {
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t target = std::max(wanted, kTextChunk);
  while (!exhausted_ && buffer_.size() < target) read_chunk(buffer_);
  view_ = buffer_;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace koram
