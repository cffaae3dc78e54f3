/*
 * Carries out each choice of the main menu and comes back to it until a negative choice or a
 * nonzero code ends the loop. The configuration, area editor and history cases read the area table
 * again here, the last only when something was restored, while change_bbs_dir does it itself.
 */
#include "frame/main_loop.h"

#include "area_editor/area_editor.h"
#include "areas/area_table.h"
#include "file_ops/history_window.h"
#include "frame/area_commands.h"
#include "frame/main_menu.h"
#include "frame/startup.h"
#include "platform/files/file_keeper.h"

namespace koram {

int main_loop(Workspace& work) {
  AreaTable& areas = work.areas;
  for (;;) {
    const int choice = main_menu(work);
    // Choices below MENU_CONFIGURE are indexes into the area table, so the command codes must stay
    // above every area index.
    if (choice >= 0 && choice < MENU_CONFIGURE) {
      enter_area(work, choice);
      continue;
    }
    int code = 0;
    switch (choice) {
      case MENU_CONFIGURE: {
        areas.free();
        const KeepingJob keeping("configuration", std::nullopt);
        code = run_configuration_menu(areas.location);
        if (code == 0) code = load_area_table(areas, false);
        break;
      }
      case MENU_BBS_DIRECTORY: {
        const KeepingJob keeping("configuration", std::nullopt);
        code = change_bbs_dir(areas);
        break;
      }
      case MENU_EDIT_AREAS: {
        areas.free();
        const KeepingJob keeping("area editor", std::nullopt);
        edit_areas(areas.location);
        code = load_area_table(areas, false);
        break;
      }
      case MENU_HISTORY:
        // What was put back in place of the settings or the area records
        // is read again, as after their editors.
        if (const HistoryRestored r = show_history(areas); r.settings || r.area_file) {
          areas.free();
          // The settings come first because they can change areas.location, from which the table
          // is then loaded.
          if (r.settings) code = load_settings(areas.location);
          if (code == 0) code = load_area_table(areas, false);
        }
        break;
      default:
        if (choice < 0) return 0;
        break;
    }
    if (code != 0) return code;
  }
}

}  // namespace koram
