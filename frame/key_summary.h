// The key summary window at the foot of the file area screen (rows 19-23,
// no border, light grey on black): a double line with the area's
// description, then four rows of one of two pages.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "platform/terminal/window.h"

namespace koram {

constexpr int KEY_SUMMARY_ROW = 19;
constexpr int KEY_SUMMARY_ROWS = 5;

// The key summary window for as long as the object lives; show_key_summary
// draws into the innermost one open.
class KeySummaryWindow {
 public:
  KeySummaryWindow();
  ~KeySummaryWindow();
  KeySummaryWindow(const KeySummaryWindow&) = delete;
  KeySummaryWindow& operator=(const KeySummaryWindow&) = delete;
  Window& window() { return window_; }

 private:
  Window window_;
  KeySummaryWindow* outer_;
};

// Clears the key summary window and draws its title row (the description of
// area, an index into areas) and page 1 or 2.
void show_key_summary(const AreaTable& areas, int area, int page);

// A double line across a window row with a text centred on it at column from.
void line_with_title(Window& w, int row, std::string_view title, int from);

}  // namespace koram
