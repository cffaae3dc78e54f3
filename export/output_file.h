// A document's file, written whole or not at all: its bytes go to a
// temporary file beside it, which takes the name only when complete and
// flushed. "-" is standard output, written as the bytes come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/temp_file.h"

namespace koram {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file not committed is thrown away.
  ~OutputFile() = default;

  // Starts the file path (a host path, or a DOS path on a mapped drive). Its
  // directory must exist. False with the reason, which names the file, when
  // no file can be started there.
  bool open(const std::string& path, std::string& problem);
  void write(std::string_view bytes);
  // Puts the finished file in place under its name. False with the reason,
  // naming the file; then nothing of it is left.
  bool commit(std::string& problem);

  bool to_standard_output() const { return stdout_; }
  // The host path of the file (empty for standard output).
  const std::string& host_path() const { return host_; }
  std::uint64_t bytes_written() const { return written_; }

 private:
  bool flush_buffer();

  std::string path_;
  std::string host_;
  bool stdout_ = false;
  TempFile temp_;
  std::string buffer_;
  int err_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace koram
