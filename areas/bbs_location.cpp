/*
 * Both setters shorten over-long text silently instead of rejecting it.
 */
#include "areas/bbs_location.h"

#include "platform/files/text.h"

namespace koram {

void BbsLocation::set_bbs_dir(std::string_view dir) {
  std::string d(dir);
  // Cut to 39, so an appended backslash still fits in 40.
  if (d.size() > BBS_DIR_MAX - 1) d.resize(BBS_DIR_MAX - 1);
  end_with_backslash(d);
  bbs_dir = d;
}

void BbsLocation::set_external_area_file(std::string_view name) {
  external_area_file = std::string(name.substr(0, EXTERNAL_AREA_FILE_MAX));
}

}  // namespace koram
