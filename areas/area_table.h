// The area table: every file area the sysop can work on, built from the BBS's
// node file KONODE.DAT, its area file KOFAREA.DAT and the optional list of
// external areas (formats in areas/area_file.h), in that order: entry i is
// area number i + 1.
#pragma once

#include <span>

#include "areas/area_file.h"
#include "areas/bbs_location.h"
#include "platform/terminal/list_view.h"

namespace koram {

class AreaTable {
 public:
  AreaTable() = default;
  // A table holding the given areas, read from no file.
  explicit AreaTable(std::span<const area_entry> areas, BbsLocation where = {});

  // Where the BBS's files are read from. Freeing the table keeps it.
  BbsLocation location;
  // The navigation state of the area list; load and free reset it.
  list_view view;

  // Builds the table from location's KONODE.DAT and KOFAREA.DAT and the
  // external-area file, and resets view. Answers 0, or the exit code the
  // program ends with for the failure (13, 14, 21 to 24, 1); every failure
  // but a broken-off "in use" wait has been reported (to the error log when
  // log_errors is set). The table is left empty on a failure.
  int load(bool log_errors);
  // Releases the areas; view.last becomes -1.
  void free();

  // Readers for 0 <= index <= view.last; callers check the range. The texts
  // stay valid until the next load or free.
  area_entry at(int index) const { return packed_.at(index); }
  int count() const { return packed_.count(); }

 private:
  PackedAreas packed_;
};

}  // namespace koram
