// Copying one file to another path with the percentage shown: the one copy
// routine of copying and moving to a directory, moving to another area and
// the area record editor.
//
// A target that exists is overwritten only when the sysop answers y, and
// never in place: the copy goes to a new file beside it that takes the
// target's name only once it is complete, so a failed copy leaves the old
// target as it was. A target that names the source file itself, under any
// spelling, is refused before anything is opened for writing. The copy
// carries the source's date and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace koram {

// What a copy came to.
enum class CopyResult {
  // The target holds a full copy of the source.
  copied,
  // Refused, answered no, the source could not be read, or no memory.
  not_copied,
  // The target could not be written (or is the source itself): a run over
  // tagged entries that moves files stops, since the next copies to the same
  // place would fail alike.
  write_failed,
};

// Bytes copied between two showings of the percentage (and the size of the
// buffer taken for a copy).
constexpr std::size_t COPY_PIECE = std::size_t{1} << 20;

// What the copy does with a target that exists: asks first, or replaces it
// without asking because the caller has asked already.
enum class ExistingTarget { ask, replace };

// Source and target are full DOS paths. Every failure is reported.
CopyResult copy_file_with_progress(std::string_view source, std::string_view target,
                                   ExistingTarget existing = ExistingTarget::ask);

// The overwrite question over two existing files, each shown with its name,
// date and time and size: "File exists. Overwrite file? [y/N]". True only for
// y or Y.
bool ask_overwrite_file(std::string_view source, std::string_view target);

// The percentage shown after copied of length bytes (whole numbers, counted
// in 64 bits); 100 for a source of no length.
std::uint64_t copy_percent(std::uint64_t copied, std::uint64_t length);

}  // namespace koram
