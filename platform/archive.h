// Reading an upload's own description, FILE_ID.DIZ or DESC.SDI, out of its
// archive into memory.
//
// ZIP, LZH, 7Z and RAR archives are read in the program. ARJ and SDN archives
// are handed to 7-Zip ("7zz e -y -o<dir> -ssc- <archive> file_id.diz
// desc.sdi", an argument vector, no shell) with a private directory made for
// that one run and removed afterwards. Only members at the top of the archive
// count, their names compared without regard to case; FILE_ID.DIZ wins over
// DESC.SDI. A missing or failing archiver, a corrupt archive or an unknown
// kind all mean that no description was found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace koram {

enum class ArchiveKind { none, zip, arj, lzh, sevenzip, rar };

// The most bytes of a description that are ever read.
inline constexpr std::size_t kArchiveDescriptionMax = 64 * 1024;
// The most bytes an outside archiver may write into one member's file.
inline constexpr std::size_t kArchiveToolFileMax = 1024 * 1024;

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
// nothing when there is none or it cannot be read.
std::optional<ArchiveDescription> read_archive_description(const std::string& path,
                                                           ArchiveKind kind);

}  // namespace koram
