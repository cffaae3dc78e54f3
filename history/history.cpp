// koram-history.db: one table, one row a kept file.
//
//   kept(id INTEGER PRIMARY KEY AUTOINCREMENT, time, area (NULL for
//        KORAM.DAT and KOFAREA.DAT), dos_path, host_path, kept_path, size,
//        action, deleted_file (0 or 1), entry (a deleted file's entry lines,
//        each ended by a line feed))
//
// The ids are never given again (AUTOINCREMENT), so an id a sysop has read
// off the list names the same item later or none. A row whose kept file is
// gone (a run killed after the link was removed, a sysop cleaning up by
// hand) is dropped when the rows are read.
#include "history/history.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace koram {
namespace {

// Run at each open, so IF NOT EXISTS must stay for a database that is already there. The settings
// table holds the retention limits under the names "keep-days" and "keep-bytes"; its primary key
// lets a new value replace the old one.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS kept("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time INTEGER NOT NULL,"
    " area INTEGER,"
    " dos_path TEXT NOT NULL,"
    " host_path TEXT NOT NULL,"
    " kept_path TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " action TEXT NOT NULL,"
    " deleted_file INTEGER NOT NULL,"
    " entry BLOB NOT NULL DEFAULT x'');"
    "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value INTEGER NOT NULL)";

// The order here is the order of the column numbers 0 to 9 in read_row, so the two must change
// together.
constexpr const char* COLUMNS =
    "id, time, area, dos_path, host_path, kept_path, size, action, deleted_file, entry";

// A prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which ok() reports; finalising a null statement does
  // nothing.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Two copies would finalise the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool ok() const { return stmt_ != nullptr; }
  // Parameters are numbered from 1, while the result columns that text() reads are numbered from
  // 0. SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text need not outlive the
  // call.
  void bind(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind_blob(int i, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, std::int64_t n) { sqlite3_bind_int64(stmt_, i, n); }
  // The bytes are taken with their length, so a zero byte inside does not cut the text short. SQL
  // NULL and an empty value both come back as an empty string.
  std::string text(int i) const {
    const auto* p = sqlite3_column_blob(stmt_, i);
    int n = sqlite3_column_bytes(stmt_, i);
    return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), n);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Expects a statement that selects COLUMNS and has just been stepped onto a row.
KeptItem read_row(const Statement& st) {
  sqlite3_stmt* s = st.get();
  KeptItem item;
  item.id = std::to_string(sqlite3_column_int64(s, 0));
  item.time = sqlite3_column_int64(s, 1);
  // Reading a NULL as an integer would give 0, which would look like an area number; the type test
  // leaves area empty instead.
  if (sqlite3_column_type(s, 2) != SQLITE_NULL) item.area = sqlite3_column_int(s, 2);
  item.dos_path = st.text(3);
  item.host_path = st.text(4);
  item.kept_path = st.text(5);
  item.size = static_cast<std::uint64_t>(sqlite3_column_int64(s, 6));
  item.action = st.text(7);
  item.deleted_file = sqlite3_column_int(s, 8) != 0;
  std::string entry = st.text(9);
  std::size_t start = 0;
  // Undoes the joining done in record(): "a\nb\n" gives "a" from 0 to 1 and "b" from 2 to 3, then
  // start is 4, the size, and no empty last line is added. A last line without its line feed is
  // still taken.
  while (start < entry.size()) {
    std::size_t end = entry.find('\n', start);
    if (end == std::string::npos) end = entry.size();
    item.entry_lines.push_back(entry.substr(start, end - start));
    start = end + 1;
  }
  return item;
}

// The whole text must be a positive decimal number: "12" is accepted, while "", "12x", "0" and
// "-3" are refused.
bool parse_id(std::string_view id, std::int64_t& n) {
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
  return ec == std::errc() && end == id.data() + id.size() && n > 0;
}

// lstat looks at the name itself, so a symbolic link counts as there even when its target is gone.
bool file_there(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

History::History(sqlite3* db) : db_(db) {}

// The object owns the connection that open_at gave it.
History::~History() { sqlite3_close(db_); }

std::unique_ptr<History> History::open(std::string& why) { return open_at(HISTORY_DB_NAME, why); }

std::unique_ptr<History> History::open_at(const std::string& db_path, std::string& why) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the connection, so it is copied into why before the close. A failed
    // open can still hand back a connection, which has to be closed too.
    why = db_path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
  }
  // Several nodes may run KORAM at once; a writer waits for another a while.
  sqlite3_busy_timeout(db, 10000);
  char* message = nullptr;
  if (sqlite3_exec(db, SCHEMA, nullptr, nullptr, &message) != SQLITE_OK) {
    why = db_path + ": " + (message != nullptr ? message : sqlite3_errmsg(db));
    // sqlite3_exec allocates the message, and it is freed here once why holds a copy.
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<History>(new History(db));
}

// Adds the row for a file and writes the new id into item; on failure item is unchanged and why
// holds the reason.
bool History::record(KeptItem& item, std::string& why) {
  Statement st(db_,
               "INSERT INTO kept(time, area, dos_path, host_path, kept_path, size, action,"
               " deleted_file, entry) VALUES(?,?,?,?,?,?,?,?,?)");
  if (!st.ok()) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  st.bind(1, item.time);
  // A parameter left unbound is NULL, which is how an item without an area is stored.
  if (item.area) st.bind(2, std::int64_t{*item.area});
  st.bind(3, item.dos_path);
  st.bind(4, item.host_path);
  st.bind(5, item.kept_path);
  st.bind(6, static_cast<std::int64_t>(item.size));
  st.bind(7, item.action);
  st.bind(8, std::int64_t{item.deleted_file ? 1 : 0});
  std::string entry;
  for (const std::string& line : item.entry_lines) entry += line + '\n';
  st.bind_blob(9, entry);
  if (sqlite3_step(st.get()) != SQLITE_DONE) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  // The last row id is kept per connection, so an insert by another node cannot change it.
  item.id = std::to_string(sqlite3_last_insert_rowid(db_));
  return true;
}

// Answers the items newest first, with the higher id first among equal times. A failed prepare
// gives an empty list.
std::vector<KeptItem> History::items() const {
  std::vector<KeptItem> found;
  std::vector<std::string> gone;
  {
    Statement st(
        db_, (std::string("SELECT ") + COLUMNS + " FROM kept ORDER BY time DESC, id DESC").c_str());
    if (!st.ok()) return found;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      KeptItem item = read_row(st);
      if (file_there(item.kept_path))
        found.push_back(std::move(item));
      else
        gone.push_back(item.id);
    }
  }
  // The deletes wait until the block above has finalised its SELECT, so the table is not changed
  // while it is being walked. A delete that fails is ignored here: the item is left out of the
  // answer anyway, and the next read tries again.
  for (const std::string& id : gone) {
    Statement del(db_, "DELETE FROM kept WHERE id = ?");
    del.bind(1, std::int64_t{std::stoll(id)});
    sqlite3_step(del.get());
  }
  return found;
}

std::optional<KeptItem> History::item(std::string_view id) const {
  std::int64_t n = 0;
  if (!parse_id(id, n)) return std::nullopt;
  std::optional<KeptItem> found;
  {
    Statement st(db_, (std::string("SELECT ") + COLUMNS + " FROM kept WHERE id = ?").c_str());
    if (!st.ok()) return std::nullopt;
    st.bind(1, n);
    if (sqlite3_step(st.get()) == SQLITE_ROW) found = read_row(st);
  }
  // The same rule as in items(), for a single row: a record whose file is gone is removed and
  // answered as no item.
  if (found && !file_there(found->kept_path)) {
    Statement del(db_, "DELETE FROM kept WHERE id = ?");
    del.bind(1, n);
    sqlite3_step(del.get());
    return std::nullopt;
  }
  return found;
}

// Removes the record and, unless keep_file is set, the kept file. When the unlink fails the answer
// is false although the record is already gone; a file that was missing beforehand counts as
// success.
bool History::forget(std::string_view id, bool keep_file, std::string& why) {
  std::int64_t n = 0;
  if (!parse_id(id, n)) {
    why = "no item " + std::string(id) + " in the history";
    return false;
  }
  std::string kept_path;
  {
    Statement st(db_, "SELECT kept_path FROM kept WHERE id = ?");
    st.bind(1, n);
    if (!st.ok() || sqlite3_step(st.get()) != SQLITE_ROW) {
      why = "no item " + std::string(id) + " in the history";
      return false;
    }
    kept_path = st.text(0);
  }
  // The record goes first: a kept file without one is only space, which
  // the retention gives back; a record without its file is dropped anyway.
  Statement del(db_, "DELETE FROM kept WHERE id = ?");
  del.bind(1, n);
  if (sqlite3_step(del.get()) != SQLITE_DONE) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (!keep_file && ::unlink(kept_path.c_str()) != 0 && errno != ENOENT) {
    why = kept_path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A limit with no row, or with a negative value, keeps the default that Retention starts with.
Retention History::retention() const {
  Retention r;
  Statement st(db_, "SELECT name, value FROM settings");
  if (!st.ok()) return r;
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    const std::string name = st.text(0);
    const std::int64_t value = sqlite3_column_int64(st.get(), 1);
    if (value < 0) continue;
    if (name == "keep-days") r.days = value;
    if (name == "keep-bytes") r.bytes = static_cast<std::uint64_t>(value);
  }
  return r;
}

bool History::set_retention(std::optional<std::int64_t> days, std::optional<std::int64_t> bytes,
                            std::string& why) {
  const std::pair<const char*, std::optional<std::int64_t>> given[] = {{"keep-days", days},
                                                                       {"keep-bytes", bytes}};
  for (const auto& [name, value] : given) {
    // A limit that is not given keeps its stored value.
    if (!value) continue;
    Statement st(db_, "INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)");
    st.bind(1, std::string_view(name));
    st.bind(2, *value);
    if (!st.ok() || sqlite3_step(st.get()) != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// Works in two passes: recorded items beyond the limits are forgotten with their files, then files
// without a record are removed from the history folders. The second pass leaves files changed
// within the last hour, since a run may have put a file there and not yet written its row.
Pruned History::prune(std::int64_t now, const Retention& retention,
                      const std::vector<std::string>& history_dirs) {
  Pruned pruned;
  // Newest first, with the records of missing files already dropped.
  std::vector<KeptItem> all = items();
  // Days become seconds: with now 1000000 and 10 days the bound is 136000, and an item of exactly
  // that time is still young enough.
  const std::int64_t oldest_kept = now - retention.days * 86400;
  std::set<std::string> named;
  std::uint64_t total = 0;
  for (const KeptItem& item : all) {
    named.insert(item.kept_path);
    total += item.size;
  }
  // Oldest first: what is too old, then what is too much.
  std::string why;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // What remains is at least as new as this item, so once age and total both fit, nothing
    // further can be over. With sizes 50, 40 and 30 from the oldest on, none too old, and a limit
    // of 75, the total of 120 drops to 70 after the first and the loop stops.
    if (it->time >= oldest_kept && total <= retention.bytes) break;
    if (forget(it->id, false, why)) {
      ++pruned.items;
      pruned.bytes += it->size;
      total -= it->size;
    }
  }
  std::set<std::string> dirs(history_dirs.begin(), history_dirs.end());
  // Folders known only from the records are searched too; the set keeps a folder from being read
  // twice.
  for (const std::string& path : named) dirs.insert(path.substr(0, path.rfind('/')));
  for (const std::string& dir : dirs) {
    // Only a history folder holds nothing but kept files.
    const std::size_t slash = dir.rfind('/');
    if (dir.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos,
                    HISTORY_DIR_NAME) != 0)
      continue;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string path = dir + "/" + e->d_name;
      struct stat st;
      // named also holds the items just forgotten, so this pass does not count them as strays.
      // Directories and symbolic links are not regular files under lstat and stay.
      if (named.count(path) != 0 || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      // A link's time is its inode's change time.
      if (st.st_ctime > now - 3600) continue;
      // Recorded meanwhile by another run: left alone.
      {
        // named was gathered before the deletions, so the database is asked again right before the
        // unlink.
        Statement st_named(db_, "SELECT 1 FROM kept WHERE kept_path = ?");
        st_named.bind(1, path);
        if (st_named.ok() && sqlite3_step(st_named.get()) == SQLITE_ROW) continue;
      }
      if (::unlink(path.c_str()) == 0) ++pruned.strays;
    }
    ::closedir(d);
  }
  return pruned;
}

}  // namespace koram
