#include "area_editor/area_records.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "areas/area_record_encode.h"
#include "dialog/messages.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "platform/files/replace.h"

namespace koram {

namespace {

constexpr const char* NO_MEMORY = "Not enough memory for area info";
constexpr const char* TOO_MANY_AREAS = "KO-RAM reads at most 9041 areas";

// The three texts of a record: the offset of the length byte and the width.
struct TextField {
  std::size_t length_offset;
  std::size_t width;
};
constexpr TextField TEXT_FIELDS[] = {
    {AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH},
    {AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH},
    {AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH},
};

// The most bytes of KOFAREA.DAT that are read: the records of as many areas
// as the area table holds, and a trailing part shorter than a record.
constexpr std::int64_t READ_LIMIT =
    std::int64_t{AREA_MAX} * AREA_RECORD_SIZE + AREA_RECORD_SIZE - 1;

// Reads the whole open file, which holds at most READ_LIMIT bytes; false
// with err set. A longer file is too_big and is not read at all.
bool read_all(DosFile& f, std::string& bytes, int& err, bool& too_big) {
  too_big = false;
  const std::int64_t size = f.size();
  if (size < 0) {
    err = f.error();
    return false;
  }
  if (size > READ_LIMIT) {
    too_big = true;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const long n = f.read(bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      err = f.error();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

std::string area_records_path(std::string_view bbs_dir) {
  return std::string(bbs_dir) + "kofarea.dat";
}

AreaRecord new_area_record(std::string_view bbs_dir) {
  area_record_values v;
  v.download_path = std::string(bbs_dir);
  v.upload_path = std::string(bbs_dir);
  return encode_area_record(v);
}

void normalise_area_record(AreaRecord& r) {
  for (const TextField& t : TEXT_FIELDS) {
    std::uint8_t& length = r[t.length_offset];
    length = static_cast<std::uint8_t>(std::min<std::size_t>(length, t.width - 1));
    r[t.length_offset + 1 + length] = 0;
  }
}

std::string record_text(const AreaRecord& r, std::size_t length_offset, std::size_t width) {
  return length_prefixed_text(r, length_offset, width);
}

void set_record_text(AreaRecord& r, std::size_t length_offset, std::size_t width,
                     std::string_view text) {
  put_length_prefixed_text(r, length_offset, width, text);
}

std::int16_t record_word(const AreaRecord& r, std::size_t offset) {
  return static_cast<std::int16_t>(r[offset] | r[offset + 1] << 8);
}

void set_record_word(AreaRecord& r, std::size_t offset, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  r[offset] = static_cast<std::uint8_t>(v & 0xFF);
  r[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

bool AreaRecords::load(std::string_view bbs_dir) {
  const std::string path = area_records_path(bbs_dir);
  DosFile f;
  if (!open_waiting(f, path, Access::read, Share::deny_write, "read")) {
    // in_use(): the sysop broke off the wait; nothing more to say.
    if (!f.in_use()) report_error(path, error_text(f.error()), false);
    return false;
  }
  try {
    std::string bytes;
    int err = 0;
    bool too_big = false;
    FileIdentity id;
    if (!file_identity(f, id, err) || !read_all(f, bytes, err, too_big)) {
      if (too_big) {
        report_error(NO_MEMORY, TOO_MANY_AREAS, false);
      } else {
        report_error(path, error_text(err), false);
      }
      return false;
    }
    f.close();
    set_loaded(bytes);
    on_disk_ = id;
  } catch (const std::bad_alloc&) {
    report_error(NO_MEMORY, "", false);
    return false;
  }
  return true;
}

void AreaRecords::set_loaded(std::string_view bytes) {
  const std::size_t n = bytes.size() / AREA_RECORD_SIZE;
  std::vector<AreaRecord> records(n);
  std::vector<int> origin(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * AREA_RECORD_SIZE), AREA_RECORD_SIZE,
                records[i].begin());
    normalise_area_record(records[i]);
    origin[i] = static_cast<int>(i);
  }
  std::vector<AreaRecord> loaded = records;
  records_ = std::move(records);
  origin_ = std::move(origin);
  loaded_ = std::move(loaded);
  records_changed_ = false;
  current_record = 0;
  on_disk_.reset();
}

std::string AreaRecords::content() const {
  std::string out;
  out.reserve(records_.size() * AREA_RECORD_SIZE);
  for (const AreaRecord& r : records_) out.append(r.begin(), r.end());
  return out;
}

bool AreaRecords::save(std::string_view bbs_dir) {
  const std::string path = area_records_path(bbs_dir);
  // The file another program wrote since it was read, which the sysop has
  // agreed to write over.
  std::optional<FileIdentity> write_over;
  for (;;) {
    // The old file is held with no sharing until the new one has its name,
    // so the BBS never reads a half-written file. A file that has gone
    // meanwhile is simply written anew.
    DosFile held;
    const bool have_old = open_waiting(held, path, Access::read_write, Share::deny_all, "save");
    if (!have_old) {
      if (held.in_use()) return false;
      if (held.error() != ENOENT) {
        report_error(path, error_text(held.error()), false);
        return false;
      }
    }
    int err = 0;
    if (have_old && on_disk_) {
      FileIdentity now;
      if (!file_identity(held, now, err)) {
        report_error(path, error_text(err), false);
        return false;
      }
      if (now != *on_disk_ && (!write_over || now != *write_over)) {
        // Asked with the file let go, so the BBS is not kept from it while
        // the question waits; it is looked at again once answered.
        held.close();
        if (!ask_yes_no(10, 14, 52, "KOFAREA.DAT changed on disk! Save over it? [y/N]", false)) {
          return false;
        }
        write_over = now;
        continue;
      }
    }
    bool written = false;
    try {
      written = replace_file(path, content(), err, have_old ? &held : nullptr);
      if (written) {
        loaded_ = records_;
        for (std::size_t i = 0; i < origin_.size(); ++i) origin_[i] = static_cast<int>(i);
        records_changed_ = false;
        FileIdentity id;
        int stat_err = 0;
        on_disk_ =
            file_identity(path, id, stat_err) ? std::optional<FileIdentity>(id) : std::nullopt;
      }
    } catch (const std::bad_alloc&) {
      err = ENOMEM;
    }
    held.close();
    if (!written) report_error(path, error_text(err), false);
    return written;
  }
}

bool AreaRecords::changed() const { return records_changed_ || records_ != loaded_; }

int AreaRecords::renumbered() const {
  int moved = 0;
  for (std::size_t i = 0; i < origin_.size(); ++i) {
    if (origin_[i] >= 0 && origin_[i] != static_cast<int>(i)) ++moved;
  }
  return moved;
}

void AreaRecords::next() {
  if (records_.empty()) return;
  current_record = current_record + 1 < count() ? current_record + 1 : 0;
}

void AreaRecords::previous() {
  if (records_.empty()) return;
  current_record = current_record > 0 ? current_record - 1 : count() - 1;
}

void AreaRecords::go_to(int number) {
  if (number >= 1 && number <= count()) current_record = number - 1;
}

bool AreaRecords::room_for_one_more() {
  // The area table holds no more areas than this; a KOFAREA.DAT with more
  // would stop the program the next time it reads the areas.
  if (count() >= AREA_MAX) {
    report_error("Too many areas", TOO_MANY_AREAS, false);
    return false;
  }
  // Both arrays have their room before either changes.
  try {
    records_.reserve(records_.size() + 1);
    origin_.reserve(origin_.size() + 1);
  } catch (const std::bad_alloc&) {
    report_error(NO_MEMORY, "", false);
    return false;
  }
  return true;
}

bool AreaRecords::add(const AreaRecord& templ) {
  if (!room_for_one_more()) return false;
  records_.push_back(templ);
  origin_.push_back(-1);
  records_changed_ = true;
  return true;
}

bool AreaRecords::insert(const AreaRecord& templ) {
  if (!room_for_one_more()) return false;
  const int at = std::clamp(current_record, 0, count());
  records_.insert(records_.begin() + at, templ);
  origin_.insert(origin_.begin() + at, -1);
  current_record = at;
  records_changed_ = true;
  return true;
}

void AreaRecords::purge() {
  if (records_.empty()) return;
  records_.erase(records_.begin() + current_record);
  origin_.erase(origin_.begin() + current_record);
  if (current_record > count() - 1) current_record = std::max(count() - 1, 0);
  records_changed_ = true;
}

}  // namespace koram
