#include "frame/main_loop.h"

#include "areas/area_table.h"
#include "config/config_menu.h"
#include "config/configuration.h"
#include "frame/finish.h"
#include "frame/main_menu.h"
#include "frame/messages.h"
#include "frame/startup.h"
#include "platform/dosfile.h"
#include "screen/file_area.h"

namespace koram {

void main_loop() {
  for (;;) {
    const int choice = main_menu();
    if (choice >= 0 && choice < MENU_CONFIGURE) {
      enter_area(choice);
      continue;
    }
    switch (choice) {
      case MENU_CONFIGURE:
        finish(-1);
        run_configuration_menu();
        load_areas(false);
        break;
      case MENU_BBS_DIRECTORY:
        change_bbs_dir();
        break;
      case MENU_EDIT_AREAS:
        // The area record editor is not part of this build: the table is
        // read again, as it is after an edit.
        finish(-1);
        load_areas(false);
        break;
      default:
        if (choice < 0) {
          finish(0);
          return;
        }
        break;
    }
  }
}

}  // namespace koram
