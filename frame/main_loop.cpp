#include "frame/main_loop.h"

#include "areas/area_table.h"
#include "frame/area_commands.h"
#include "frame/main_menu.h"
#include "frame/startup.h"

namespace koram {

int main_loop() {
  for (;;) {
    const int choice = main_menu();
    if (choice >= 0 && choice < MENU_CONFIGURE) {
      enter_area(choice);
      continue;
    }
    int code = 0;
    switch (choice) {
      case MENU_CONFIGURE:
        free_areas();
        code = run_configuration_menu();
        if (code == 0) code = load_areas(false);
        break;
      case MENU_BBS_DIRECTORY:
        code = change_bbs_dir();
        break;
      case MENU_EDIT_AREAS:
        // The area record editor is not part of this build: the table is
        // read again, as it is after an edit.
        free_areas();
        code = load_areas(false);
        break;
      default:
        if (choice < 0) return 0;
        break;
    }
    if (code != 0) return code;
  }
}

}  // namespace koram
