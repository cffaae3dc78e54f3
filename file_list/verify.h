// Size verification: the size recorded in each entry of the loaded file list
// against the size of its file on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "dialog/report.h"
#include "file_list/file_list.h"

namespace koram {

class FileLocator;

// Checks one entry: an offline entry ("  OFFLINE" in its size column, in any
// case) is left alone; otherwise when its file is found and the size column
// differs from the file's size text, the size text is written over the
// column. An entry whose first line ends before the end of the size column
// is never written. True when the entry changed. missing, when given, is set
// when the entry is not offline and its file was found nowhere.
bool verify_entry(file_entry& entry, FileLocator& locator, bool* missing = nullptr);

// The quiet pass over the open list of area (an index into areas): from
// current_entry (the view's selected) to the last entry, each entry checked
// by verify_entry, with the progress notice of reporter (on screen the count
// of entries, in a batch run a line on standard output); current_entry is
// left on the last entry. A file that cannot be found keeps its recorded
// size. True when an entry changed; an empty list is left alone. The pass
// on the file area screen, which asks about each file found nowhere, is
// verify_sizes_on_screen (file_ops/verify_pass.h).
// findings, when given, gets each size corrected and each file found
// nowhere, in list order.
struct SizeFinding {
  std::string name;  // the file name of the entry
  // The size texts before and after, without their leading blanks; both
  // empty when the file was found nowhere.
  std::string old_size;
  std::string new_size;
};
bool verify_sizes(OpenList& open_list, const AreaTable& areas, int area, Reporter& reporter,
                  std::vector<SizeFinding>* findings = nullptr);

}  // namespace koram
