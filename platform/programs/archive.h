// Reading an upload's own description, FILE_ID.DIZ or DESC.SDI, out of its
// archive into memory.
//
// ZIP, LZH, 7Z and RAR archives are read in the program. ARJ and SDN archives
// are handed to 7-Zip ("7zz e -y -o<dir> -ssc- /dev/fd/3 file_id.diz
// desc.sdi", an argument vector, no shell, the archive open as descriptor 3)
// with a private directory made for that one run and removed afterwards; so
// is an archive whose description member is packed by a method the program
// cannot unpack (PKZIP 1.x Shrink and Implode). Only members at the top of the
// archive count, their names compared without regard to case; FILE_ID.DIZ
// wins over DESC.SDI. A missing or failing archiver, a corrupt archive or an
// unknown kind all mean that no description was found.
//
// Only a regular file is opened as an archive, and never in a way that waits
// (a FIFO is no archive). The search has bounds: in the program at most
// kArchiveUnpackBudget bytes are unpacked on the way to the description (a
// solid archive packs every member into one stream, so reaching the last
// member means unpacking all before it), and 7-Zip is killed after
// kArchiveToolMs. An archive past either bound has no description.
//
// 7-Zip's directory is named koram-arc-<pid>-<start time>-XXXXXX, the pid and
// start time (in clock ticks since boot) of the process that made it, so that
// a later run can tell a directory whose owner is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace koram {

enum class ArchiveKind { none, zip, arj, lzh, sevenzip, rar };

// The most bytes of a description that are ever read.
inline constexpr std::size_t kArchiveDescriptionMax = 64 * 1024;
// The most bytes an outside archiver may write into one member's file.
inline constexpr std::size_t kArchiveToolFileMax = 1024 * 1024;
// The most bytes unpacked in the program in search of a description.
inline constexpr std::uint64_t kArchiveUnpackBudget = 64ULL * 1024 * 1024;
// How long an outside archiver may run.
inline constexpr int kArchiveToolMs = 10'000;

// The bounds of one search.
struct ArchiveSearch {
  std::uint64_t unpack_budget = kArchiveUnpackBudget;
  int tool_ms = kArchiveToolMs;
  // Asked now and then while the search goes on; true breaks it off.
  std::function<bool()> stop;
};

// The kind of archive an entry's name column names: a case-sensitive search
// for ".ZIP", then ".ARJ" or ".SDN", then ".LZH", then ".7Z", then ".RAR"
// anywhere in the text, a later match replacing an earlier one. Anything else
// is ArchiveKind::none.
ArchiveKind archive_kind(std::string_view name_column);

struct ArchiveDescription {
  std::string bytes;  // the member's first bytes, at most kArchiveDescriptionMax
  bool cut = false;   // the member was longer than that
};

// The description member of the archive at path, read as the given kind;
// nothing when there is none, it cannot be read or the search was broken off
// (stopped, when given, is then set).
std::optional<ArchiveDescription> read_archive_description(const std::string& path,
                                                           ArchiveKind kind,
                                                           const ArchiveSearch& search = {},
                                                           bool* stopped = nullptr);

// Removes the directories that 7-Zip was given by runs of this program that
// are over (killed before they could remove them). Only this user's
// directories of that name go, and only those whose process is gone.
void remove_stale_archive_dirs();

}  // namespace koram
