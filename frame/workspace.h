// What the program works on, in one object that the top layer holds and
// hands down: the area table with its view and the BBS location it is read
// from.
#pragma once

#include "areas/area_table.h"

namespace koram {

struct Workspace {
  AreaTable areas;
};

}  // namespace koram
