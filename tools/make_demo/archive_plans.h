// The demo's archives: real ZIP, LZH and ARJ files, and the new uploads
// that nobody has listed yet.
#pragma once

#include <string>
#include <vector>

#include "tools/demo_archive.h"
#include "tools/make_demo/demo_model.h"

namespace koram::demo {

// An archive of kind ('z' ZIP, 'l' LZH, 'a' ARJ) holding members,
// dated date, made into bytes; false with err set when it cannot be made.
bool make_archive(const std::string& name, char kind, const std::vector<archive_member>& members,
                  const Day& date, std::string& bytes, std::string& err);

// The new uploads made on disk in dir, and two files that are no archives.
bool new_upload_archives(Random& r, const std::string& dir, std::vector<Loose>& out,
                         std::string& err);

}  // namespace koram::demo
