// The main menu, the program's home screen: the KO-RAM banner, the area list
// and the command bar, with the commands that work on all areas at once or
// leave the menu for the configuration, the BBS directory or the area
// records.
#pragma once

#include <string_view>

#include "frame/batch.h"
#include "frame/workspace.h"
#include "platform/terminal/keys.h"

namespace koram {

// Results of main_menu besides an area index (0 and up, below
// MENU_CONFIGURE) and MENU_QUIT.
constexpr int MENU_CONFIGURE = 30000;
constexpr int MENU_BBS_DIRECTORY = 30100;
constexpr int MENU_EDIT_AREAS = 30200;
// The history window: kept lists and deleted files, restored on request.
constexpr int MENU_HISTORY = 30300;
// The sysop confirmed the quit question.
constexpr int MENU_QUIT = -1;

// Shows the menu and runs the area list until the sysop chooses an area or a
// command that leaves the menu; the banner and the command bar are closed
// again before it answers.
int main_menu(Workspace& work);

// The BBS Directory command: asks for a new directory of KOFAREA.DAT, takes
// it when the file is there, and reads the area table again (from the old
// directory when the new one was refused or the prompt left with Esc).
// Answers what loading the table answered: 0, or the exit code of a
// failure.
int change_bbs_dir(AreaTable& areas);

// Runs one job (a run mode of run_on_area) over every area in turn with the
// status window. The run stops after an area when Esc is waiting (other
// waiting keys are thrown away), and a search also when the sysop stopped it
// with Esc.
void run_over_all_areas(Workspace& work, RunMode run_mode, std::string_view search_text);

}  // namespace koram
