// What the sysop is asked about a list file: the sort order, what to do with
// a list file another program changed, whether to create a missing one. Each
// question is asked here and the job itself done by file_list/.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/save.h"
#include "platform/terminal/keys.h"

namespace koram {

// The sort question ("Sort by <F>ilename or <A>scending, <D>escending date")
// and the key that answered it.
Key ask_sort_key();

// Asks the sort question and sorts the open list by the order chosen; the
// view goes to the first entry. False when the answer was none of F, A, D or
// the sort failed (reported); the list is then unchanged. The caller redraws
// the rows.
bool sort_file_list_on_screen(OpenList& open_list, Reporter& reporter);

// The question for a list file that another program changed in another way
// than by appending entries. Only L and W act: any other key, Enter and Esc
// too, cancels, which leaves both the list and the file as they are.
enum class ChangeChoice { load, write, cancel };
ChangeChoice ask_changed_on_disk();

// Saves the open list as the file area screen does: entries another program
// appended are merged, and for any other change the sysop is asked whether
// to load the list from disk, write over it or cancel (not_written). A
// failure has been reported.
SaveAnswer save_file_list_on_screen(OpenList& open_list, std::string_view path, Reporter& reporter);
SaveAnswer save_file_list_on_screen(OpenList& open_list, const AreaTable& areas, int area,
                                    Reporter& reporter);

// Asks "KOFILES.BBS does not exist. Create? [Y/n]" and, on yes, writes the
// area's list file holding only the standard header block and a Ctrl-Z.
// False when it was refused or could not be written (reported).
bool create_file_list(const AreaTable& areas, int area, int file_count, std::string_view total_text,
                      Reporter& reporter);

// Loads the list of area (an index into areas) into list. A missing list
// file is offered for creation when a sysop is there to answer, and then
// loaded. False when it is not loaded (the list is empty); every reason has
// been reported.
bool load_area_list(FileList& list, const AreaTable& areas, int area, Reporter& reporter);

}  // namespace koram
