// The configuration menu and its two editors.
#pragma once

namespace koram {

// Runs the configuration menu until the sysop leaves it.
void configuration_menu();
// The general options editor.
void edit_options();
// The colour editor.
void edit_colours();

}  // namespace koram
