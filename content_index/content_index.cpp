/*
 * Keeps an SQLite table of the files in the areas' directories, with each file's identity on disk
 * and the sums of its content. An index is opened first, which creates the table if need be. An
 * update then takes a lock file, walks the areas, compares what it met with the rows held, and
 * reads just those files whose sums no row can supply. Helper threads do that reading, while the
 * calling thread does all the database work. Of the queries, two answer from the table alone; the
 * look-up of one file's content also checks the disk and corrects rows that no longer match it.
 */
#include "content_index/content_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "file_list/locator.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/machine/quiet_thread.h"

namespace koram {

namespace {

// How long the index waits for another run's write before it gives up.
constexpr int BUSY_TIMEOUT_MS = 5000;
// The longest a transaction of an update is kept open.
constexpr auto TRANSACTION_TIME = std::chrono::milliseconds(1000);

// Every statement is IF NOT EXISTS, so this runs at each open and leaves existing rows alone.
// host_path is the key, so INSERT OR REPLACE overwrites the row of the same path, while hard links
// to one inode could hold a row each. The three indexes serve the look-ups by content, by device
// and inode, and by name without regard to case.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS files("
    " host_path TEXT PRIMARY KEY, area INTEGER NOT NULL, name TEXT NOT NULL,"
    " dos_path TEXT NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, crc32 INTEGER NOT NULL,"
    " sha256 TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS files_content ON files(size, sha256);"
    "CREATE INDEX IF NOT EXISTS files_inode ON files(device, inode);"
    "CREATE INDEX IF NOT EXISTS files_name ON files(upper(name), area);";

// The order is a contract: row_file reads these as columns 0 to 9 and write_row binds them as
// parameters 1 to 10. A column moved or added here must be changed in both, and in the VALUES
// lists.
constexpr const char* COLUMNS =
    "area, name, host_path, dos_path, device, inode, size, mtime_ns, crc32, sha256";

// What decides whether a file is still the one that was summed. All four fields must match; a file
// rewritten in place with the same length still differs by its mtime.
struct Identity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& st) {
  // The time becomes one number of nanoseconds: 2 s and 5 ns give 2000000005. The two halves must
  // be added in 64 bits, hence the cast and the LL.
  return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

Identity identity_of(const IndexedFile& f) {
  return Identity{f.device, f.inode, f.size, f.mtime_ns};
}

void set_identity(IndexedFile& f, const Identity& id) {
  f.device = id.device;
  f.inode = id.inode;
  f.size = id.size;
  f.mtime_ns = id.mtime_ns;
}

// Names a file or directory whatever path led to it. The ordering serves the std::set of
// directories, the equality the hashed set of files.
struct FileKey {
  std::uint64_t device, inode;
  bool operator<(const FileKey& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
  bool operator==(const FileKey&) const = default;
};
struct FileKeyHash {
  std::size_t operator()(const FileKey& k) const {
    // The product is formed before the XOR, so the inode is spread over the word and the device
    // then mixed in. Equal keys give equal hashes, as the set requires.
    return std::hash<std::uint64_t>()(k.inode * 0x9e3779b97f4a7c15ULL ^ k.device);
  }
};

// Reads a file's sums with the identity of what was read: the file is
// opened, its status taken, its content read, and its status taken again; a
// file that changed while it was read is read again, twice at most.
bool read_file_sums(IndexedFile& f, int& err) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test below
    // then turns it away. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(f.host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      err = errno;
      return false;
    }
    struct stat before {};
    struct stat after {};
    std::uint64_t bytes = 0;
    bool ok = fstat(fd, &before) == 0;
    if (!ok) err = errno;
    if (ok && !S_ISREG(before.st_mode)) {
      err = EINVAL;
      ok = false;
    }
    if (ok) ok = content_sums(fd, f.crc32, f.sha256, bytes, err);
    if (ok && fstat(fd, &after) != 0) {
      err = errno;
      ok = false;
    }
    ::close(fd);
    if (!ok) return false;
    const Identity id = identity_of(before);
    // The sums count only if the status is the same before and after and the number of bytes read
    // equals the size. Otherwise the sums could belong to a mixture of old and new content.
    if (id == identity_of(after) && bytes == id.size) {
      set_identity(f, id);
      return true;
    }
  }
  // All three attempts saw the file change. The identity in f has not been touched, since it is
  // set on success alone.
  err = EAGAIN;
  return false;
}

// Owns one prepared statement and finalizes it on destruction, so it cannot be copied. A failed
// prepare leaves it null, and callers test it before binding. For repeated use the order is reset,
// bind, step.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void reset() {
    // A stepped statement must be reset before it can be bound again. The reset alone keeps the
    // old values, so they are cleared apart.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string may change or go away
    // before the step.
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  // SQLite integers are signed, so values of 2^63 and above are stored as negative numbers. The
  // cast back on reading restores the same value, and comparisons for equality still hold.
  void bind(int i, std::uint64_t v) { sqlite3_bind_int64(stmt_, i, static_cast<sqlite3_int64>(v)); }
  int step() { return sqlite3_step(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Builds a file from the row the statement stands on; the column numbers follow COLUMNS. Text is
// taken with its byte count, and a NULL becomes an empty string.
IndexedFile row_file(sqlite3_stmt* s) {
  IndexedFile f;
  auto text = [s](int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
  };
  f.area = sqlite3_column_int(s, 0);
  f.name = text(1);
  f.host_path = text(2);
  f.dos_path = text(3);
  f.device = static_cast<std::uint64_t>(sqlite3_column_int64(s, 4));
  f.inode = static_cast<std::uint64_t>(sqlite3_column_int64(s, 5));
  f.size = static_cast<std::uint64_t>(sqlite3_column_int64(s, 6));
  f.mtime_ns = sqlite3_column_int64(s, 7);
  f.crc32 = static_cast<std::uint32_t>(sqlite3_column_int64(s, 8));
  f.sha256 = text(9);
  return f;
}

// Every ordinary file of the areas' directories, in the order of the areas,
// their directories and the names; a file (device and inode) once, where it
// is met first, and a directory once, for the first area that names it.
std::vector<IndexedFile> walk_areas(const AreaTable& areas, const IndexOptions& options,
                                    std::set<int>& skipped_areas) {
  std::vector<IndexedFile> out;
  std::set<FileKey> seen_dirs;
  std::unordered_set<FileKey, FileKeyHash> seen_files;
  for (int a = 0; a < areas.count(); ++a) {
    if (areas.at(a).kind == AREA_CDROM && !options.cdrom) {
      // Areas are numbered from 1 in the rows but from 0 in the table. The number is noted so that
      // update does not take the unvisited files of this area for deleted ones.
      skipped_areas.insert(a + 1);
      continue;
    }
    std::string dir;
    for (int k = 0; area_directory(areas, a, k, dir); ++k) {
      std::string host;
      int err = 0;
      // A directory that is empty, cannot be translated or cannot be opened is passed over, and
      // the walk goes on with the next.
      if (dir.empty() || !translate_path(dir, host, err)) continue;
      while (host.size() > 1 && host.back() == '/') host.pop_back();
      if (host.empty()) host = ".";
      DIR* d = opendir(host.c_str());
      if (d == nullptr) continue;
      struct stat dst {};
      // The directory is known by device and inode, not by its spelling, so two paths to the same
      // place are walked once. The status comes from the open handle and so describes what readdir
      // will list.
      if (fstat(dirfd(d), &dst) != 0 || !seen_dirs
                                             .insert({static_cast<std::uint64_t>(dst.st_dev),
                                                      static_cast<std::uint64_t>(dst.st_ino)})
                                             .second) {
        closedir(d);
        continue;
      }
      std::vector<IndexedFile> here;
      const int dfd = dirfd(d);
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // With flags 0 a symbolic link is followed: a link to an ordinary file is listed under the
        // link's name with the target's identity.
        if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        IndexedFile f;
        f.area = a + 1;
        f.name = e->d_name;
        // The root is a case of its own, as "/" joined in the usual way would give "//name".
        f.host_path = host == "/" ? "/" + f.name : host + "/" + f.name;
        f.dos_path = dir + f.name;
        set_identity(f, identity_of(st));
        here.push_back(std::move(f));
      }
      closedir(d);
      // readdir gives no fixed order. Sorting before the seen_files test makes the same hard link
      // win on every walk, so rows do not change their paths from run to run.
      std::sort(here.begin(), here.end(),
                [](const IndexedFile& x, const IndexedFile& y) { return x.name < y.name; });
      for (IndexedFile& f : here)
        if (seen_files.insert(FileKey{f.device, f.inode}).second) out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace

// Holds the connection and the descriptor of the update lock; lock_fd is -1 whenever the lock is
// not held. Both are released by the destructor.
struct ContentIndex::Impl {
  std::string path;
  sqlite3* db = nullptr;
  int lock_fd = -1;

  ~Impl() {
    if (db != nullptr) sqlite3_close_v2(db);
    if (lock_fd >= 0) ::close(lock_fd);
  }

  // Adds the connection's latest error, so it has to be called before another SQLite call on the
  // same connection replaces that error.
  std::string message(const std::string& what) const {
    return path + ": " + what + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
  }

  bool exec(const char* sql, std::string& why) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return true;
    // The text from sqlite3_exec may be null, in which case the result code's general text stands
    // in. The text is SQLite's allocation and is freed below, where null does no harm.
    why = path + ": " + (error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return false;
  }

  // The exclusive lock of an update, taken without waiting.
  bool lock(std::string& why, bool* busy) {
    const std::string lock_path = path + INDEX_LOCK_SUFFIX;
    // The lock is on a file of its own beside the index, created on demand. O_NOFOLLOW makes the
    // open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a FIFO.
    const int fd = ::open(lock_path.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
      why = lock_path + ": " + error_text(errno);
      return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = lock_path + ": not an ordinary file";
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Kept before the close, which may overwrite errno. EWOULDBLOCK means another holder, and
      // only that sets busy; anything else is a real failure.
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) {
        if (busy) *busy = true;
        why = INDEX_IN_USE;
      } else {
        why = lock_path + ": " + error_text(err);
      }
      return false;
    }
    lock_fd = fd;
    return true;
  }

  void unlock() {
    // Closing the descriptor drops the flock; the lock file itself stays. Setting -1 afterwards
    // keeps the destructor from closing the number a second time.
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
  }

  // Inserts the file or replaces the row of the same host_path. The parameters are bound in the
  // order of COLUMNS.
  bool write_row(Statement& insert, const IndexedFile& f) {
    insert.reset();
    insert.bind(1, static_cast<std::int64_t>(f.area));
    insert.bind(2, f.name);
    insert.bind(3, f.host_path);
    insert.bind(4, f.dos_path);
    insert.bind(5, f.device);
    insert.bind(6, f.inode);
    insert.bind(7, f.size);
    insert.bind(8, f.mtime_ns);
    insert.bind(9, static_cast<std::int64_t>(f.crc32));
    insert.bind(10, f.sha256);
    return insert.step() == SQLITE_DONE;
  }

  // Succeeds also when no row has this path, since a DELETE that matches nothing still ends in
  // SQLITE_DONE.
  bool remove_row(Statement& remove, const std::string& host_path) {
    remove.reset();
    remove.bind(1, host_path);
    return remove.step() == SQLITE_DONE;
  }

  // The argument is pasted into the SQL, so it must be text built by the program; the callers pass
  // fixed clauses with at most area numbers in them. A query that cannot be prepared gives an
  // empty list.
  std::vector<IndexedFile> select(const std::string& where_order) const {
    std::vector<IndexedFile> out;
    Statement s(db, std::string("SELECT ") + COLUMNS + " FROM files " + where_order);
    if (!s) return out;
    while (s.step() == SQLITE_ROW) out.push_back(row_file(s.get()));
    return out;
  }
};

std::string index_path() {
  // If the current directory cannot be named, the relative "." is used in its place.
  const std::string here = current_directory();
  return (here.empty() ? std::string(".") : here) + "/" + INDEX_FILE_NAME;
}

ContentIndex::ContentIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ContentIndex::~ContentIndex() = default;

// Returns null with a reason in why on failure; the connection is then closed by the Impl going
// out of scope. busy, if given, is set when another user of the database is the cause.
std::unique_ptr<ContentIndex> ContentIndex::open(const std::string& path, std::string& why,
                                                 bool* busy) {
  if (busy) *busy = false;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  // Only an ordinary file (or none) is opened: a directory, a FIFO, a device
  // or a symbolic link in its place is named and left alone.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      why = path + ": a symbolic link, not the index";
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      why = path + ": not an ordinary file";
      return nullptr;
    }
  } else if (errno != ENOENT) {
    why = path + ": " + error_text(errno);
    return nullptr;
  }
  const int rc = sqlite3_open_v2(
      path.c_str(), &impl->db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
      nullptr);
  // Even a failed open can leave a handle, from which message takes the error text and which the
  // Impl's destructor closes.
  if (rc != SQLITE_OK) {
    why = impl->message("cannot open");
    return nullptr;
  }
  // Set before the first statements, as the switch to WAL and the schema can themselves meet
  // another run's lock.
  sqlite3_busy_timeout(impl->db, BUSY_TIMEOUT_MS);
  // WAL lets others read while an update writes. A negative cache_size counts in KiB, so -65536 is
  // 64 MiB.
  if (!impl->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536;",
                  why) ||
      !impl->exec(SCHEMA, why)) {
    if (busy && sqlite3_errcode(impl->db) == SQLITE_BUSY) *busy = true;
    return nullptr;
  }
  return std::unique_ptr<ContentIndex>(new ContentIndex(std::move(impl)));
}

// Sorts the walked files into unchanged ones, ones whose sums a row can supply and ones to be
// read, then writes removals, known rows and read files in that order. It commits as it goes, so
// after a failure the transactions already committed stay, and the next update goes on from there.
bool ContentIndex::update(const AreaTable& areas, const IndexOptions& options, IndexCounts& counts,
                          std::string& why, bool* busy) {
  counts = IndexCounts{};
  if (busy) *busy = false;
  Impl& x = *impl_;
  if (!x.lock(why, busy)) return false;
  // Releases the lock on every return below. Being declared early it is destroyed late, after the
  // helper threads have been joined.
  struct Unlock {
    Impl& x;
    ~Unlock() { x.unlock(); }
  } unlock{x};

  std::set<int> skipped;
  std::vector<IndexedFile> walked = walk_areas(areas, options, skipped);
  counts.seen = walked.size();

  // What the index holds now, by path; the sums are fetched only for the
  // few files that need them.
  struct Held {
    // A row without its sums. kept is set once the walk has met the path again; rows left unmarked
    // become candidates for removal.
    std::string host_path, dos_path;
    int area = 0;
    Identity id;
    bool kept = false;
  };
  std::vector<Held> held;
  {
    Statement s(x.db, "SELECT host_path, dos_path, area, device, inode, size, mtime_ns FROM files");
    if (!s) {
      why = x.message("cannot read");
      return false;
    }
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      sqlite3_stmt* r = s.get();
      Held h;
      h.host_path.assign(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(r, 0)));
      h.dos_path.assign(reinterpret_cast<const char*>(sqlite3_column_text(r, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(r, 1)));
      h.area = sqlite3_column_int(r, 2);
      h.id = Identity{static_cast<std::uint64_t>(sqlite3_column_int64(r, 3)),
                      static_cast<std::uint64_t>(sqlite3_column_int64(r, 4)),
                      static_cast<std::uint64_t>(sqlite3_column_int64(r, 5)),
                      sqlite3_column_int64(r, 6)};
      held.push_back(std::move(h));
    }
    // Anything but SQLITE_DONE means the list was cut short, and files with rows would then be
    // treated as unknown.
    if (rc != SQLITE_DONE) {
      why = x.message("cannot read");
      return false;
    }
  }
  // The keys are views into the strings of held. That vector must not grow, nor its strings be
  // moved, until the last look-up is done.
  std::unordered_map<std::string_view, std::size_t> by_path;
  by_path.reserve(held.size());
  for (std::size_t i = 0; i < held.size(); ++i) by_path.emplace(held[i].host_path, i);

  // Finds sums by identity, whatever the path. A file renamed from A.ZIP to B.ZIP keeps its inode,
  // size and mtime, so its sums come from the old row and it need not be read.
  Statement sums(x.db,
                 "SELECT crc32, sha256 FROM files WHERE device = ? AND inode = ? AND size = ? "
                 "AND mtime_ns = ?");
  Statement sums_at(x.db, "SELECT crc32, sha256 FROM files WHERE host_path = ?");
  if (!sums || !sums_at) {
    why = x.message("cannot prepare");
    return false;
  }
  // Copies the sums of the first matching row; with no row it returns false and leaves f as it
  // was.
  auto take_sums = [](Statement& st, IndexedFile& f) {
    if (st.step() != SQLITE_ROW) return false;
    f.crc32 = static_cast<std::uint32_t>(sqlite3_column_int64(st.get(), 0));
    const unsigned char* t = sqlite3_column_text(st.get(), 1);
    f.sha256.assign(t ? reinterpret_cast<const char*>(t) : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1)));
    return true;
  };

  std::vector<IndexedFile> rows;     // to be written without reading
  std::vector<IndexedFile> to_read;  // to be read
  // The look-ups share one read transaction.
  if (!held.empty() && !x.exec("BEGIN", why)) return false;
  for (IndexedFile& f : walked) {
    const auto h = by_path.find(f.host_path);
    if (h != by_path.end()) {
      Held& old = held[h->second];
      old.kept = true;
      if (old.id == identity_of(f)) {
        // The content is unchanged. If area and DOS path are too, nothing is written; if either
        // differs, the row is rewritten with its own sums.
        if (old.area != f.area || old.dos_path != f.dos_path) {
          sums_at.reset();
          sums_at.bind(1, f.host_path);
          if (take_sums(sums_at, f))
            rows.push_back(std::move(f));
          else
            to_read.push_back(std::move(f));
        }
        continue;
      }
    }
    // A file the index knows under another path, as it is now.
    if (held.empty()) {
      // With an empty index no look-up can succeed, so the queries are spared. This is the first
      // run's case, where no read transaction was opened either.
      to_read.push_back(std::move(f));
      continue;
    }
    sums.reset();
    sums.bind(1, f.device);
    sums.bind(2, f.inode);
    sums.bind(3, f.size);
    sums.bind(4, f.mtime_ns);
    if (take_sums(sums, f))
      rows.push_back(std::move(f));
    else
      to_read.push_back(std::move(f));
  }
  if (!held.empty() && !x.exec("COMMIT", why)) return false;
  std::vector<std::string> gone;
  // Rows of skipped areas are spared: their files were not looked for, so their absence from the
  // walk says nothing.
  for (Held& h : held)
    if (!h.kept && !skipped.count(h.area)) gone.push_back(std::move(h.host_path));
  // The views go before the strings they point to. All three lists are emptied before the long
  // reading starts.
  by_path.clear();
  held.clear();
  walked.clear();

  Statement insert(x.db, std::string("INSERT OR REPLACE INTO files(") + COLUMNS +
                             ") VALUES(?,?,?,?,?,?,?,?,?,?)");
  Statement remove(x.db, "DELETE FROM files WHERE host_path = ?");
  if (!insert || !remove) {
    why = x.message("cannot prepare");
    return false;
  }
  // Transactions of at most about a second's work each.
  using clock = std::chrono::steady_clock;
  bool open_transaction = false;
  clock::time_point began;
  auto begin_if_needed = [&]() {
    if (open_transaction) return true;
    // IMMEDIATE takes the write lock here, so any waiting for another writer falls on the BEGIN
    // and not on a later row.
    if (!x.exec("BEGIN IMMEDIATE", why)) return false;
    open_transaction = true;
    began = clock::now();
    return true;
  };
  auto commit = [&]() {
    // Nothing open counts as success, which is how an update that changed nothing ends.
    if (!open_transaction) return true;
    open_transaction = false;
    return x.exec("COMMIT", why);
  };
  // Runs after a row is written, when began has been set. The commit is tried only once the time
  // is up.
  auto commit_if_due = [&]() { return clock::now() - began < TRANSACTION_TIME || commit(); };
  auto fail = [&](const std::string& what) {
    // A reason already given by exec is kept. Otherwise the message is made before the ROLLBACK,
    // which would replace the connection's error.
    if (why.empty()) why = x.message(what);
    if (open_transaction) sqlite3_exec(x.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };

  // These paths were not met in the walk and those in rows were, so the two loops never touch the
  // same row.
  for (const std::string& p : gone) {
    if (!begin_if_needed()) return fail("cannot write");
    if (!x.remove_row(remove, p)) return fail("cannot write");
    if (!commit_if_due()) return fail("cannot write");
  }
  for (const IndexedFile& f : rows) {
    if (!begin_if_needed()) return fail("cannot write");
    if (!x.write_row(insert, f)) return fail("cannot write");
    if (!commit_if_due()) return fail("cannot write");
  }

  // The reading is shared among helper threads, which take the files in
  // turn; the rows are written here in the walk's order as they are done.
  const std::size_t total = to_read.size();
  std::vector<int> outcome(total, 0);  // 0 pending, 1 read, 2 failed
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&]() {
    for (;;) {
      if (stop.load()) return;
      // Each index is handed out once, so a thread works on its own element of to_read without the
      // mutex. Only outcome is shared, and setting it under the mutex also makes the finished sums
      // visible to the writer.
      const std::size_t i = next.fetch_add(1);
      if (i >= total) return;
      int err = 0;
      const bool ok = read_file_sums(to_read[i], err);
      {
        std::lock_guard<std::mutex> guard(mutex);
        outcome[i] = ok ? 1 : 2;
      }
      done.notify_all();
    }
  };
  // hardware_concurrency may return 0 when it does not know, hence the floor of 1. With 8 cores
  // and 2 files, min(8, 4) is 4 and the total brings it down to 2; with no files no thread starts.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>(std::min(cores, 4u), total);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) threads.push_back(start_quiet_thread(work));
  // Joins the helpers on every way out, as destroying a joinable std::thread ends the program.
  // stop is looked at between files, so an early return still waits for the files in hand. It is
  // declared after all that the threads use, and so runs before any of it is destroyed.
  struct Join {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    ~Join() {
      stop = true;
      for (std::thread& t : threads) t.join();
    }
  } join{threads, stop};

  for (std::size_t i = 0; i < total; ++i) {
    int state = 0;
    {
      std::unique_lock<std::mutex> guard(mutex);
      // The predicate covers both a result that was ready before the wait and a wake-up for some
      // other file.
      done.wait(guard, [&] { return outcome[i] != 0; });
      state = outcome[i];
    }
    if (!begin_if_needed()) return fail("cannot write");
    if (state == 1) {
      ++counts.read;
      counts.bytes_read += to_read[i].size;
      if (!x.write_row(insert, to_read[i])) return fail("cannot write");
    } else if (!x.remove_row(remove, to_read[i].host_path)) {
      return fail("cannot write");
    }
    if (!commit_if_due()) return fail("cannot write");
  }
  if (!commit()) return fail("cannot write");
  return true;
}

std::vector<IndexedFile> ContentIndex::files() const {
  return impl_->select("ORDER BY size, sha256, area, name");
}

// Picks files of the given areas that share size and sum with any other row, or whose name, case
// aside, occurs in more than one area. Two equal names in area 3 alone do not count by name. A
// group may come back with one member if the others lie outside the given areas.
std::vector<IndexedFile> ContentIndex::duplicate_candidates(const std::vector<int>& areas) const {
  std::string in = "(";
  // Areas 2 and 5 give "(2,5)": the size is 1 until the first number is in, so no comma leads. No
  // areas give "()", which SQLite accepts and which matches nothing.
  for (const int a : areas) in += (in.size() > 1 ? "," : "") + std::to_string(a);
  in += ")";
  // The groups are counted over every area (the indexes cover them); files
  // of other areas are left out after.
  return impl_->select("WHERE area IN " + in +
                       " AND ((size, sha256) IN (SELECT size, sha256 FROM files"
                       " GROUP BY size, sha256 HAVING COUNT(*) > 1)"
                       " OR upper(name) IN (SELECT upper(name) FROM files"
                       " GROUP BY upper(name) HAVING COUNT(DISTINCT area) > 1))"
                       " ORDER BY size, sha256, area, name");
}

// Returns the file itself first, then the others with its content. An empty result with why set is
// an error; with why untouched it means that no other file has this content.
std::vector<IndexedFile> ContentIndex::same_content(const std::string& host_path, std::string& why,
                                                    int area, std::string_view dos_path) {
  Impl& x = *impl_;
  std::vector<IndexedFile> out;
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) {
    why = host_path + ": " + error_text(errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    why = host_path + ": not an ordinary file";
    return out;
  }
  const Identity id = identity_of(st);
  IndexedFile self;
  {
    Statement s(x.db,
                std::string("SELECT ") + COLUMNS + " FROM files WHERE device = ? AND inode = ?");
    if (!s) {
      why = x.message("cannot read");
      return out;
    }
    s.bind(1, id.device);
    s.bind(2, id.inode);
    // The row is found by inode, so it may carry another path than the one asked for, and that
    // indexed path is then returned.
    if (s.step() == SQLITE_ROW) self = row_file(s.get());
  }
  // True when there is no row, which the empty path shows, or when the file has changed since it
  // was summed. In both cases it is read now.
  const bool unknown = self.host_path.empty() || identity_of(self) != id;
  if (unknown) {
    self.host_path = host_path;
    if (self.name.empty()) {
      const std::size_t slash = host_path.rfind('/');
      self.name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    }
    int err = 0;
    if (!read_file_sums(self, err)) {
      why = host_path + ": " + error_text(err);
      return out;
    }
  }
  Statement insert(x.db, std::string("INSERT OR REPLACE INTO files(") + COLUMNS +
                             ") VALUES(?,?,?,?,?,?,?,?,?,?)");
  Statement remove(x.db, "DELETE FROM files WHERE host_path = ?");
  // The matches are collected in full and their query is finalized at the end of the block, before
  // the loop below changes the same table.
  std::vector<IndexedFile> others;
  {
    Statement s(x.db, std::string("SELECT ") + COLUMNS +
                          " FROM files WHERE size = ? AND sha256 = ? ORDER BY area, name");
    if (!s || !insert || !remove) {
      why = x.message("cannot read");
      return out;
    }
    s.bind(1, self.size);
    s.bind(2, self.sha256);
    while (s.step() == SQLITE_ROW) others.push_back(row_file(s.get()));
  }
  // The file is added to the index only when the caller names an area; otherwise its sums serve
  // this answer alone.
  if (unknown && area > 0) {
    self.area = area;
    self.dos_path = std::string(dos_path);
    if (!x.write_row(insert, self)) {
      why = x.message("cannot write");
      return out;
    }
  }
  std::vector<IndexedFile> same;
  for (IndexedFile& f : others) {
    // Leaves out the file itself and any hard link to it, which is the same data and not a second
    // copy.
    if (f.device == self.device && f.inode == self.inode) continue;
    struct stat now {};
    if (stat(f.host_path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
      x.remove_row(remove, f.host_path);
      continue;
    }
    // The row is out of date, so the file is read again and its row renewed even if it no longer
    // matches. It stays in the answer only if the fresh size and sum still agree.
    if (identity_of(now) != identity_of(f)) {
      int err = 0;
      if (!read_file_sums(f, err)) {
        x.remove_row(remove, f.host_path);
        continue;
      }
      x.write_row(insert, f);
      if (f.size != self.size || f.sha256 != self.sha256) continue;
    }
    same.push_back(std::move(f));
  }
  if (same.empty()) return out;
  out.push_back(std::move(self));
  for (IndexedFile& f : same) out.push_back(std::move(f));
  return out;
}

}  // namespace koram
