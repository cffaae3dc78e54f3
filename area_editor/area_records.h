// KOFAREA.DAT held whole in memory for the area record editor: the records
// in file order (256 bytes each, layout in areas/area_file.h), a copy of them
// as loaded against which changes are found, the record on screen, and the
// record operations (next, previous, add, insert, purge, go to a number).
//
// Records are normalised as they are loaded: a text length at or above its
// field's width becomes the width less one, and a zero byte follows each of
// the three texts inside its field. Records are written back exactly as held.
//
// The file is replaced whole, never truncated in place: the new records go to
// a temporary file that is renamed over KOFAREA.DAT while the old file is
// held with no sharing, so a full disk leaves the old file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_file.h"
#include "platform/files/file_identity.h"

namespace koram {

using AreaRecord = std::array<std::uint8_t, AREA_RECORD_SIZE>;

// The KOFAREA.DAT of a BBS directory.
std::string area_records_path(std::string_view bbs_dir);

// A new area: security 5, "Untitled File Area", both paths the BBS directory,
// searchable, every other field zero.
AreaRecord new_area_record(std::string_view bbs_dir);

// Text lengths cut to their field and a zero byte behind each text.
void normalise_area_record(AreaRecord& r);

// The texts and numbers of a record as the editor shows and stores them.
std::string record_text(const AreaRecord& r, std::size_t length_offset, std::size_t width);
void set_record_text(AreaRecord& r, std::size_t length_offset, std::size_t width,
                     std::string_view text);
std::int16_t record_word(const AreaRecord& r, std::size_t offset);
void set_record_word(AreaRecord& r, std::size_t offset, std::int16_t value);

class AreaRecords {
 public:
  // Reads bbs_dir's KOFAREA.DAT (a trailing part shorter than a record is
  // ignored), waiting while another program holds it. A file of more areas
  // than the area table holds (AREA_MAX) is not read: "Not enough memory for
  // area info". Every failure but a broken-off wait is reported. On success
  // the records are the new loaded copy and current_record is 0; on failure
  // nothing changes.
  bool load(std::string_view bbs_dir);
  // Builds the buffer from bytes, as load does from the file's.
  void set_loaded(std::string_view bytes);

  // Writes every record to bbs_dir's KOFAREA.DAT through the replacement
  // under the exclusive lock. A failure is reported and nothing is lost: the
  // file on disk and the records in memory stay as they were. When another
  // program has changed the file since it was read, the sysop is asked
  // before it is written over; a no is a save not made. After a save the
  // records written count as loaded.
  bool save(std::string_view bbs_dir);

  // The bytes a save writes.
  std::string content() const;

  int count() const { return static_cast<int>(records_.size()); }
  bool empty() const { return records_.empty(); }
  AreaRecord& at(int index) { return records_[static_cast<std::size_t>(index)]; }
  const AreaRecord& at(int index) const { return records_[static_cast<std::size_t>(index)]; }

  // Whether a save would write anything new: an area added, inserted or
  // purged, or any byte unlike the copy as loaded.
  bool changed() const;
  // How many areas of the loaded file now stand under another number.
  int renumbered() const;

  // The record shown: 0 when there is none.
  int current_record = 0;

  void next();
  void previous();
  // Number counts from 1; a number outside the records is ignored.
  void go_to(int number);
  // The template appended behind the last record; the record shown stays.
  // False (reported) when memory or the area limit does not allow another.
  bool add(const AreaRecord& templ);
  // The template put at the record shown, which moves one number on; the new
  // record is shown.
  bool insert(const AreaRecord& templ);
  // The record shown taken out; the next one (or the new last one) is shown.
  void purge();

 private:
  bool room_for_one_more();

  std::vector<AreaRecord> records_;
  // The number (from 0) each record had as loaded; -1 for a new one.
  std::vector<int> origin_;
  std::vector<AreaRecord> loaded_;
  bool records_changed_ = false;
  // The file as it was read or last written, when known.
  std::optional<FileIdentity> on_disk_;
};

}  // namespace koram
