// What the program works on, in one object that the top layer holds and
// hands down: the area table with its view and the BBS location it is read
// from, and the list of the area being worked on with its view.
#pragma once

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

struct Workspace {
  AreaTable areas;
  // Loaded while an area is worked on (on its screen or by a run), empty
  // otherwise.
  OpenList open_list;
};

}  // namespace koram
