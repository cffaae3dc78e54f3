// The content index: what every file of the areas holds, kept in an SQLite
// database, koram.db, beside KORAM.DAT, so that files with the same content
// can be found across the areas without reading them all again.
//
// The index is a cache: a file whose device, inode, size and modification
// time are as indexed is taken as unchanged, every other one is read again,
// and a caller that acts on a file checks it on disk first. Deleting koram.db
// loses nothing but the time to read the files again.
//
// It is written in transactions of about a second's work with a write-ahead
// log, so a run that is killed leaves the last complete state; a reader waits
// at most 5 s for a writer. An update holds an exclusive lock on koram.db.lock
// beside it, taken without waiting, so a second update ends at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"

namespace koram {

struct IndexedFile {
  int area = 0;           // the area number (1 for the first) whose directory holds it
  std::string name;       // the file's name as on disk
  std::string host_path;  // the Linux path
  std::string dos_path;   // "C:\\KO\\FILES\\UTILS\\X.ZIP"
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0;
  std::uint32_t crc32 = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct IndexOptions {
  bool cdrom = false;  // index CD-ROM areas too
};

struct IndexCounts {
  std::uint64_t seen = 0, read = 0, bytes_read = 0;
};

// The database's name and the lock file's name beside it.
constexpr const char* INDEX_FILE_NAME = "koram.db";
constexpr const char* INDEX_LOCK_SUFFIX = ".lock";
// What a second update is told while another holds the lock.
constexpr const char* INDEX_IN_USE = "Index in use by another KORAM";

// koram.db beside KORAM.DAT (the current directory of a run).
std::string index_path();

class ContentIndex {
 public:
  // Opens koram.db (made when missing). nullptr with the reason in why; busy is set
  // when another KORAM holds it for an update.
  static std::unique_ptr<ContentIndex> open(const std::string& path, std::string& why,
                                            bool* busy = nullptr);
  ~ContentIndex();
  ContentIndex(const ContentIndex&) = delete;
  ContentIndex& operator=(const ContentIndex&) = delete;

  // Brings the index up to date over the areas: each area's directory and its FA<n>.TXT
  // directories, CD-ROM areas only with options.cdrom. false with the reason when it cannot.
  // busy is set when another KORAM holds the index for an update.
  bool update(const AreaTable& areas, const IndexOptions& options, IndexCounts& counts,
              std::string& why, bool* busy = nullptr);
  // Every file indexed, ordered by size, sha256, area, name.
  std::vector<IndexedFile> files() const;
  // The files of the given areas (numbers from 1) that share their size and
  // sha256 with another file of those areas, or their name (letter case
  // aside) with a file of another of them; ordered as files().
  std::vector<IndexedFile> duplicate_candidates(const std::vector<int>& areas) const;
  // The file at host_path (read now unless its device, inode, size and time are as indexed),
  // then the other indexed files (another device or inode) with the same size and sha256,
  // each checked on disk first (gone or changed ones are re-read or dropped). Empty when none.
  // With an area (a number from 1) the file itself is recorded under that area and DOS path
  // when the index did not hold it as it is, so that the next lookup finds it: an import
  // records each new file it looks up.
  std::vector<IndexedFile> same_content(const std::string& host_path, std::string& why,
                                        int area = 0, std::string_view dos_path = {});

  struct Impl;

 private:
  explicit ContentIndex(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The CRC-32 and SHA-256 (lower-case hex) of an open file's content from its
// start, read in one pass; bytes is what was read. False with the error.
bool content_sums(int fd, std::uint32_t& crc, std::string& sha256, std::uint64_t& bytes, int& err);

}  // namespace koram
