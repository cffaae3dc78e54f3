// Acting on files and directories by name: rename (never replacing), delete,
// a second name for a file, make a directory, and whether a file or a
// directory exists.
#pragma once

#include <string>
#include <string_view>

namespace koram {

// Rename that never replaces: an existing target gives EACCES.
bool rename_file(std::string_view from, std::string_view to, int& err);
// Rename that replaces an existing target in one step, so the name never
// stands empty; EXDEV when the two lie on different file systems.
bool rename_replacing(std::string_view from, std::string_view to, int& err);
bool delete_file(std::string_view path, int& err);
// Gives the file at from the name to as well, never replacing a file that has
// it (EEXIST): a hard link, so the file keeps its time and permissions; where
// no link can be made (another file system, one without links) a copy with
// the same bytes, permissions and modification time, which takes the name
// only once complete and flushed.
bool link_or_copy(std::string_view from, std::string_view to, int& err);
// That copy, between Linux paths: the same bytes, permissions and
// modification time under dst, which it takes only once complete and flushed
// and never from a file that has it (EEXIST); nothing is left on failure.
bool copy_file_as_is(const std::string& src, const std::string& dst, int& err);
bool make_directory(std::string_view path, int& err);
bool file_exists(std::string_view path);
bool directory_exists(std::string_view path);

}  // namespace koram
