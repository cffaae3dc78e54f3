// The writer of the demo BBS: the two drives on the host, and each area's
// files and list written onto them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/text_reader.h"
#include "tools/demo_archive.h"
#include "tools/make_demo/demo_model.h"

namespace koram::demo {

class Disk {
 public:
  Disk(fs::path c, fs::path d) : c_(std::move(c)), d_(std::move(d)) {}

  // The host path of a DOS path on drive C or D.
  fs::path host(std::string_view dos) const {
    fs::path out = (dos[0] == 'C' || dos[0] == 'c') ? c_ : d_;
    std::string rest(dos.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? out : out / rest;
  }

  bool directory(std::string_view dos, std::string& err) const {
    std::error_code ec;
    fs::create_directories(host(dos), ec);
    if (ec) err = host(dos).string() + ": " + ec.message();
    return !ec;
  }

  // A file of size bytes (sparse) or with the bytes given, dated when.
  bool file(const fs::path& path, std::uint64_t size, const std::optional<std::string>& bytes,
            const Day& when, std::string& err) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (bytes) out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      out.close();
      if (!out) {
        err = path.string() + ": cannot write";
        return false;
      }
    }
    if (!bytes) {
      std::error_code ec;
      fs::resize_file(path, size, ec);
      if (ec) {
        err = path.string() + ": " + ec.message();
        return false;
      }
    }
    ++files_;
    return stamp(path, when, err);
  }

  bool text(const fs::path& path, std::string_view bytes, std::string& err) {
    if (!write_bytes(path.string(), bytes, err)) return false;
    ++files_;
    return true;
  }

  static bool stamp(const fs::path& path, const Day& when, std::string& err) {
    const std::time_t t = to_time(when);
    const timespec times[2] = {{t, 0}, {t, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
      err = path.string() + ": cannot set the file's date";
      return false;
    }
    return true;
  }

  int files() const { return files_; }

 private:
  fs::path c_, d_;
  int files_ = 0;
};

// DOS text: each newline becomes CR LF, and a Ctrl-Z ends the file.
std::string dos_text(const std::vector<std::string>& lines, bool ctrl_z);

struct Counts {
  int missing = 0, wrong = 0, offline = 0;
};

// How many entries of an area are missing, of a wrong size and offline.
Counts counts_of(const Area& a);

// Writes an area's files and its list; area_number counts from 1.
bool write_area(Disk& disk, const Area& a, int area_number, std::string& err);

}  // namespace koram::demo
