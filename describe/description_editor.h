// The description editor: one entry's name, size text, date text and
// description lines in a window, saved back into the entry's lines when the
// sysop asks for it. The same editor shows an upload's FILE_ID.DIZ or
// DESC.SDI for correction before it becomes the entry's description (F,
// Alt-F and the adding of new files).
//
// Window: 59 x 15 inside, at screen row 3, column 10, in colour_input.
//
//   row 1   "Filename : " and the name field (12, letters upper-cased)
//   row 3   "File Size: " and the size field (9)
//   row 5   "File Date: " and the date field (mm-dd-yy, typed as mm/dd/yy)
//   rows 7..11  five of the 99 description lines, "nn: " and the line (44)
//
// Enter and Down go to the next field, Up to the one before; on the last
// description row Enter and Down scroll on one line (until line 99 is on
// the last row), and on the first one Up scrolls back, or goes to the date
// when line 1 is shown. Tab, Shift-Tab and Ctrl-S stay in the field. Esc
// leaves: after a change, "Do you wish to save changes? [Y/n]" is asked, and
// Esc there goes back to the field with every edit kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// What the editor's description lines start with.
enum class EditMode {
  // The entry's own description (E).
  edit,
  // The upload's FILE_ID.DIZ or DESC.SDI, or nothing when it has none: an
  // entry just added for a file found on disk.
  new_file,
  // The upload's FILE_ID.DIZ or DESC.SDI; when it has none the sysop is told
  // and the editor does not open (F).
  extract,
  // As extract, but an upload without one is passed over in silence (Alt-F).
  extract_tagged,
};

// Edits entry (an index into the open list). path is the DOS path of the
// entry's file, the archive read in every mode but edit. In those modes the
// description is taken from the archive (at most diz_lines lines, none tried
// when diz_lines is 0) and leaving always asks whether to save. True when the
// entry was saved; the list rows are then drawn again.
bool edit_description(OpenList& open_list, std::int32_t entry, std::string_view path,
                      EditMode mode);

// F: the highlighted entry's description taken from its archive, found in the
// area's directories, and edited. True when it was saved.
bool extract_one_description(OpenList& open_list, const AreaTable& areas, int area);

// Alt-F: the same for every tagged entry in list order, each of which loses
// its tag whether saved or not. A waiting Esc stops the run before the next
// entry, leaving the highlight where it is and the later tags set; otherwise
// the view is put back at the end. True when at least one entry was saved.
bool extract_tagged_descriptions(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
