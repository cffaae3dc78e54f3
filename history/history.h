// The history: what KORAM replaced or deleted, kept so it can be brought
// back. A replaced file list, KORAM.DAT or KOFAREA.DAT, and a file deleted
// by D, Alt-D or A, is kept by a hard link (or, where none can be made, a
// flushed copy) in `.koram-history/` at the top of the mapped drive that
// holds it, and recorded in koram-history.db beside KORAM.DAT: when, the
// original path, the size, and what replaced or deleted it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace koram {

// The history's database, beside KORAM.DAT.
inline constexpr const char* HISTORY_DB_NAME = "koram-history.db";
// The folder at the top of a mapped drive that holds the kept files.
inline constexpr const char* HISTORY_DIR_NAME = ".koram-history";

struct KeptItem {
  std::string id;           // short and stable, safe on a command line
  std::int64_t time = 0;    // seconds since the epoch
  std::optional<int> area;  // area number; none for KORAM.DAT and KOFAREA.DAT
  std::string dos_path;     // the original DOS path
  std::string host_path;    // the original Linux path
  std::string kept_path;    // the kept file in .koram-history/
  std::uint64_t size = 0;
  std::string action;                    // what replaced or deleted it
  bool deleted_file = false;             // a deleted file rather than a replaced list/settings file
  std::vector<std::string> entry_lines;  // a deleted file's entry as it stood (CP437, no line ends)
};

// How long and how much is kept: what is older than days, and the oldest
// beyond bytes in all, is removed at the start of a run that writes.
struct Retention {
  std::int64_t days = 30;
  std::uint64_t bytes = std::uint64_t{1} << 30;
};

// What a pruning removed.
struct Pruned {
  std::size_t items = 0;
  std::uint64_t bytes = 0;
  std::size_t strays = 0;  // kept files that had no record
};

class History {
 public:
  // koram-history.db beside KORAM.DAT (the current directory); nullptr with the reason.
  static std::unique_ptr<History> open(std::string& why);
  // The same with the database at db_path (tests).
  static std::unique_ptr<History> open_at(const std::string& db_path, std::string& why);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  std::vector<KeptItem> items() const;  // newest first
  std::optional<KeptItem> item(std::string_view id) const;
  // Forgets an item brought back: its record, and its kept file unless keep_file.
  bool forget(std::string_view id, bool keep_file, std::string& why);

  // Records an item whose file is already kept at item.kept_path; its id is
  // given here and returned. False with the reason.
  bool record(KeptItem& item, std::string& why);

  // The retention settings: those given last (kept in the database for the
  // runs after), or the defaults.
  Retention retention() const;
  // Keeps the settings given; one not given stays as it was.
  bool set_retention(std::optional<std::int64_t> days, std::optional<std::int64_t> bytes,
                     std::string& why);
  // Removes the items kept before now less the days, then the oldest until
  // the rest take no more than the bytes; and the files in history_dirs
  // that no record names and that were kept over an hour before now (a run
  // killed between keeping a file and recording it; an hour leaves alone a
  // run on another node that is between the two).
  Pruned prune(std::int64_t now, const Retention& retention,
               const std::vector<std::string>& history_dirs);

 private:
  explicit History(sqlite3* db);
  sqlite3* db_;
};

}  // namespace koram
