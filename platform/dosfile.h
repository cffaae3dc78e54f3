// DOS file services on a Linux file system.
//
// Paths stay in DOS form everywhere above the platform and are translated only
// here: '\' becomes '/', a drive letter "X:" becomes the host directory mapped
// to it in KORAM_DRIVES ("C=/srv/bbs/c;D=/mnt/cdrom"), a path starting with '/'
// is a host path, anything else is relative to the current directory, and each
// component is looked up without regard to case when no entry of exactly that
// name exists.
//
// Sharing modes are open-file-description locks over the whole file: deny
// writing takes a shared lock, deny all an exclusive one. A conflicting lock is
// EACCES ("Permission denied"), as a DOS sharing violation is.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

enum class Access { read, write, read_write };
enum class Share { deny_none, deny_write, deny_all };

// Host path for a DOS path. False with err set (ENOENT for an unmapped drive).
bool translate_path(std::string_view dos_path, std::string& host, int& err);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file; false with error() set.
  bool open(std::string_view path, Access access, Share share);
  // Creates a file, truncating one that exists (or failing with EEXIST when
  // create_new is set). Opened for writing and reading.
  bool create(std::string_view path, Share share, bool create_new = false);
  // Opens for appending, creating the file when missing.
  bool open_append(std::string_view path, Share share);

  // Bytes read (0 at the end), -1 on error.
  long read(void* buf, std::size_t n);
  // All bytes or false.
  bool write(const void* buf, std::size_t n);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  bool seek(std::int64_t offset);
  bool seek_end();
  std::int64_t tell();
  std::int64_t size();
  // fsync
  bool flush();
  void close();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int error() const { return err_; }
  const std::string& host_path() const { return host_; }
  const std::string& dos_path() const { return dos_; }

 private:
  bool open_host(int flags, Share share);

  int fd_ = -1;
  // A second descriptor on the same open file when fd_ cannot carry the lock
  // the sharing mode needs (a shared lock needs read access, an exclusive one
  // write access).
  int lock_fd_ = -1;
  int err_ = 0;
  std::string host_;
  std::string dos_;
};

// The end of a DOS text file: nothing after it is text.
constexpr char CTRL_Z = '\x1A';

// Reads one line of DOS text from bytes at pos, as a DOS fgets for at most
// max_chars characters does: CR LF is one '\n' (a lone CR stays), the line
// ends after '\n', and a Ctrl-Z or the end of the bytes ends the text. False
// when nothing is left to read. ended, when given, is set when a Ctrl-Z has
// ended the text.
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
  // A read failed: error() is then the file's error (EIO for a block reader).
  bool failed() const { return failed_; }
  int error() const { return err_; }

 private:
  void refill(std::size_t wanted);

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

// Writes content to a temporary file in the same directory, flushes it and
// renames it over path. When held is given it is the old file, open with the
// exclusive lock, and stays locked until the new file is in place. On any
// failure the old file is untouched, no temporary file is left, and err holds
// the reason. held is left open (on the file that was replaced); the caller
// closes it. The new file keeps the old one's permissions.
bool replace_file(std::string_view path, std::string_view content, int& err,
                  DosFile* held = nullptr);

// The same replacement with the new content produced piece by piece, so a big
// file is never held in memory twice. produce calls its writer with each
// piece in order; the writer returns false once a write has failed, and then
// produce should stop. produce returns false to abandon the replacement
// (err is then ECANCELED unless a write failed first).
using ContentWriter = std::function<bool(std::string_view piece)>;
bool replace_file_streamed(std::string_view path,
                           const std::function<bool(const ContentWriter&)>& produce, int& err,
                           DosFile* held = nullptr);

// Rename that never replaces: an existing target gives EACCES.
bool rename_file(std::string_view from, std::string_view to, int& err);
bool delete_file(std::string_view path, int& err);
bool make_directory(std::string_view path, int& err);
bool file_exists(std::string_view path);
bool directory_exists(std::string_view path);

struct FileStamp {
  std::time_t mtime = 0;
  std::uint16_t dos_date = 0;  // (year-1980)<<9 | month<<5 | day
  std::uint16_t dos_time = 0;  // hour<<11 | minute<<5 | second/2
  std::int64_t size = 0;
};
bool file_stamp(std::string_view path, FileStamp& out, int& err);
bool set_file_mtime(std::string_view path, std::time_t mtime, int& err);

// Find-first / find-next with the plain-file attribute: regular files only,
// no names beginning with '.', in directory order. The pattern is a DOS path
// whose last component may hold '*' and '?' ("C:\FILES\*.*").
struct FindData {
  std::string name;
  std::int64_t size = 0;
  std::time_t mtime = 0;
};
class FindFile {
 public:
  bool first(std::string_view dos_pattern);
  bool next();
  const FindData& data() const { return data_; }
  int error() const { return err_; }

 private:
  std::vector<FindData> found_;
  std::size_t index_ = 0;
  FindData data_;
  int err_ = 0;
};

// DOS wildcard match without regard to case: '*' matches any run of
// characters, '?' one character (or none at the end of the name or before a
// dot), and a pattern ending in ".*" also matches names without an extension:
// "*.*" matches every name, "READ.*" matches "READ" and "READ.ME".
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// The system's message for an error number.
std::string error_text(int err);

// Process-wide settings the file calls rely on: SIGXFSZ is ignored so that a
// write beyond the file size limit fails with EFBIG and is reported instead of
// ending the program. Called once at start-up; the write paths also make sure
// of it themselves.
void platform_init();

// The current directory as a host path ("/srv/bbs"), which translate_path
// takes as it is; "" when it cannot be had.
std::string current_directory();
bool change_directory(std::string_view path, int& err);

}  // namespace koram
