// DOS paths and the current directory.
//
// Paths stay in DOS form everywhere above the platform and are translated only
// inside the platform's file calls: '\' becomes '/', a drive letter "X:"
// becomes the host directory mapped to it in KORAM_DRIVES
// ("C=/srv/bbs/c;D=/mnt/cdrom"), a path starting with '/' is a host path, a
// path starting with '\' lies on the drive of the current directory (and on
// none when the current directory is in no mapped drive), anything else is
// relative to the current directory, and each component is looked up without
// regard to case when no entry of exactly that name exists.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace koram {

// Host path for a DOS path. False with err set (ENOENT for an unmapped drive).
bool translate_path(std::string_view dos_path, std::string& host, int& err);
// The status of the file a DOS path names (the link's target for a link);
// false with the error when the path has no host path or nothing is there.
bool stat_path(std::string_view path, struct stat& st, int& err);

// Host path for a DOS path that is to be written. When its last name is a
// symbolic link, host is the file the link leads to, which must lie inside a
// mapped drive: a link that leads anywhere else is LINK_LEADS_OUTSIDE, and
// one that leads to nothing ENOENT. Links are followed for reading only
// otherwise, so no file outside the BBS's drives is ever written.
bool translate_path_for_writing(std::string_view dos_path, std::string& host, int& err);

// The host path for a DOS path as translate_path gives it, made absolute
// against the current directory, for another program that may start
// elsewhere.
bool absolute_host_path(std::string_view dos_path, std::string& host, int& err);
// The absolute host path of a directory another program can be started in:
// it exists, is a directory and may be entered. False with err otherwise.
bool enterable_directory(std::string_view dos_path, std::string& host, int& err);

// What keeps the drive of a DOS path from being reached, in words for the
// sysop: a drive letter that KORAM_DRIVES does not map, or one mapped to a
// directory that does not exist. Empty when the path names no drive letter or
// its drive is there. The file calls themselves still fail with ENOENT.
std::string drive_problem(std::string_view dos_path);

// The entries of KORAM_DRIVES that are no "letter=directory" pair, as they
// are written there; they map nothing.
std::vector<std::string> unreadable_drive_entries();

// The top of the mapped drive that holds the file at the host path host (the
// innermost drive when drives are nested), as KORAM_DRIVES maps it; "" when
// no mapped drive holds it.
std::string mapped_drive_top(const std::string& host);
// The tops of all mapped drives, as KORAM_DRIVES maps them.
std::vector<std::string> mapped_drive_tops();

// The current directory as a host path ("/srv/bbs"), which translate_path
// takes as it is; "" when it cannot be had.
std::string current_directory();
bool change_directory(std::string_view path, int& err);

}  // namespace koram
