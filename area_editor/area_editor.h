// The area record editor: KOFAREA.DAT record by record on one full screen,
// with the area's directories, description, access rules and flags, and the
// record list itself (next, previous, add, insert, purge, go to a number,
// copy the file elsewhere, switch to another BBS directory).
#pragma once

#include <string_view>

#include "areas/bbs_location.h"

namespace koram {

constexpr std::string_view AREA_EDITOR_HELP_TOPIC = "%editor%";

// Edits the KOFAREA.DAT of where.bbs_dir until the sysop leaves; returns at
// once when it cannot be read. Nothing is written before the sysop agrees to
// save, on leaving or on a switch of the BBS directory, which changes
// where.bbs_dir. The caller reads the area table again afterwards.
void edit_areas(BbsLocation& where);

}  // namespace koram
