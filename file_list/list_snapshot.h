// The list file as KORAM last saw it, and what another program did to it
// since.
//
// When a list is loaded, and again each time KORAM writes it, a snapshot of
// its file is kept: which file it is (device and inode), its size and
// modification time, and a fingerprint of its bytes, taken while they are
// read or written. Before the list is written back, the file is read again
// under the exclusive lock the save holds and compared with the snapshot:
//
//   none      the same file with the same size, time and bytes;
//   appended  the same file, its old bytes unchanged and more bytes after
//             them: what the BBS does when it records an upload. A program
//             that appends in DOS text mode first takes away a Ctrl-Z that
//             ends the file, so the old bytes up to that Ctrl-Z count too.
//             Only the time moved counts here too, with nothing appended;
//   other     anything else: lines removed or rewritten, a shorter file, or
//             another file renamed over the name.
//
// The bytes appended are new entries when they are whole entries, read as
// list lines on their own: lines ahead of the first entry line, or a first
// line that would continue the entry above it, make the change "other". When
// the old text ended inside a line, the bytes appended must begin with the
// newline that ends it, as a load of the file would read them.
//
// Bytes appended behind the Ctrl-Z that ended the old text (a program that
// appends in binary mode to a list KORAM wrote) are taken in as entries
// too, by the same rules a load reads them with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/file_identity.h"

namespace koram {

class file_entry;
struct FileList;

// A fingerprint of bytes fed piece by piece: 64 bits, fast, not made to
// resist a forger. The same bytes give the same value however they are cut.
class Fingerprint {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;
  std::uint64_t count() const { return count_; }

 private:
  static constexpr std::size_t LANES = 4;
  static constexpr std::size_t STRIPE = 8 * LANES;
  void mix_stripe(const char* p);

  // Words go to the lanes in turn, so the lanes' steps can run side by side.
  std::array<std::uint64_t, LANES> lanes_ = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                             0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  std::uint64_t count_ = 0;
  // The bytes of a stripe not yet complete.
  std::array<char, STRIPE> pending_{};
};

struct ListSnapshot {
  // False for a list that came from no file: there is nothing to compare.
  bool known = false;
  // The file; its size is the number of bytes fingerprinted.
  FileIdentity file;
  std::uint64_t whole = 0;
  // The bytes end in a Ctrl-Z; without_end_mark is the fingerprint of all of
  // them but that one.
  bool ends_in_ctrl_z = false;
  std::uint64_t without_end_mark = 0;
  // A Ctrl-Z ends the text before the end of the bytes, or at it.
  bool text_ended = false;
  // The text (the bytes ahead of the first Ctrl-Z) ends inside a line.
  bool open_line = false;

  bool operator==(const ListSnapshot&) const = default;
};

// Takes a snapshot of a list file's bytes as they go by.
class SnapshotBuilder {
 public:
  void add(std::string_view bytes);
  std::uint64_t count() const { return all_.count(); }
  // The fingerprint of the bytes added so far.
  std::uint64_t value() const { return all_.value(); }
  // The snapshot of the bytes added so far, of the file described by file.
  ListSnapshot finish(const FileIdentity& file) const;

 private:
  Fingerprint all_;
  Fingerprint before_last_;
  char last_ = 0;
  bool text_ended_ = false;
  char last_text_ = '\n';
};

// Reads what is left of a file that was read from its start through a
// builder (the bytes after a Ctrl-Z that ended the text) and takes the
// snapshot. False with err set when the file cannot be read.
bool finish_snapshot(DosFile& f, SnapshotBuilder& builder, ListSnapshot& out, int& err);

enum class DiskChange { none, appended, other };

struct DiskCheck {
  DiskChange change = DiskChange::none;
  // The file as it is now.
  ListSnapshot now;
  // change appended: the bytes after the old ones.
  std::string appended;
  // They lie behind the Ctrl-Z that ended the old text.
  bool behind_end_mark = false;
};

// Reads the open list file from its start and tells how it differs from
// before. The caller holds the file with the exclusive lock, so nothing can
// change it between this check and the write that follows. False with err
// set when the file cannot be read.
bool check_list_file(DosFile& f, const ListSnapshot& before, DiskCheck& out, int& err);

// The entries of the bytes appended to the file of before. False when they
// are not whole new entries (see above); the caller treats that as another
// change.
bool appended_entries(const ListSnapshot& before, std::string_view appended, bool behind_end_mark,
                      std::vector<file_entry>& out);

// Adds entries another program appended to the end of the list, in the order
// it wrote them; no entry of the list moves. An entry whose name the list
// already holds (the name column without its trailing blanks, in any case, as
// the locator compares names) is left out: the same upload taken in by A
// while the list was open must not be listed twice. The first lines of the
// entries left out are answered in skipped, without their newline. added is
// used up. Throws std::bad_alloc when memory runs out; the list is then as it
// was.
void merge_entries(FileList& list, std::vector<file_entry>&& added,
                   std::vector<std::string>& skipped);

// The koram.err entry for an appended entry left out of the list at path.
void log_skipped_entry(std::string_view path, std::string_view first_line);

}  // namespace koram
