// DOS text mode: CR LF is one newline and a Ctrl-Z ends the text.
//
// Reading goes line by line, as a DOS fgets does, over an open file, any
// reader of blocks or a text already in memory; writing turns each newline
// into CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/dos_file.h"

namespace koram {

// The end of a DOS text file: nothing after it is text.
constexpr char CTRL_Z = '\x1A';

// Reads one line of DOS text from bytes at pos, as a DOS fgets for at most
// max_chars characters does: CR LF is one '\n' (a lone CR stays), the line
// ends after '\n', and a Ctrl-Z or the end of the bytes ends the text. False
// when nothing is left to read. ended, when given, is set when a Ctrl-Z has
// ended the text, and pos is then left on that Ctrl-Z; without it pos goes to
// the end of the bytes.
bool read_text_line(std::string_view bytes, std::size_t& pos, std::size_t max_chars,
                    std::string& line, bool* ended = nullptr);

// Fills a buffer with the next bytes of a file: the number read, 0 at the
// end, -1 on an error.
using BlockReader = std::function<long(char* buffer, std::size_t size)>;

// Text mode reading, line by line as read_text_line gives them, over an open
// file or any reader of blocks (read a block at a time), or over a text
// already in memory.
class TextReader {
 public:
  explicit TextReader(DosFile& file);
  explicit TextReader(BlockReader read);
  explicit TextReader(std::string_view text);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads up to max_chars characters, stopping after a '\n' (kept). False at
  // the end of the text with nothing read, or once a read has failed.
  bool gets(std::string& line, std::size_t max_chars);
  // Reads a whole line, however long, as gets does.
  bool get_line(std::string& line);
  // Once a Ctrl-Z has ended the text: the bytes after it, to the end of the
  // file, as they are. Empty when the text did not end at a Ctrl-Z. False
  // when a read failed.
  bool rest_behind_end(std::string& out);
  // A Ctrl-Z has ended the text.
  bool ended() const { return ended_; }
  // A read failed: error() is then the file's error (EIO for a block reader).
  bool failed() const { return failed_; }
  int error() const { return err_; }

 private:
  void refill(std::size_t wanted);
  // Appends the next block of the file to into; at the end of the file, or
  // on a failed read, the reader is exhausted.
  void read_chunk(std::string& into);

  DosFile* file_ = nullptr;
  BlockReader read_;
  std::string buffer_;
  std::string_view view_;
  std::size_t pos_ = 0;
  bool exhausted_ = false;
  bool ended_ = false;
  bool failed_ = false;
  int err_ = 0;
};

// Text mode writing: each '\n' becomes CR LF.
std::string to_dos_text(std::string_view text);

}  // namespace koram
