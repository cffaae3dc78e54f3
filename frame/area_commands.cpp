/*
 * Runs one visit to a file area: enter_area loads the list and opens the windows, then
 * area_commands alternates refresh_status and act until a command ends the loop. act looks the key
 * up in one table, whose row says what the key needs, which function runs and what a true answer
 * does to list_changed_. That member is the shared state: 0 means nothing to save, 1 unsaved
 * changes, 2 unsaved changes with the total still to be counted again. Leaving with Esc asks about
 * saving unless it is 0. The list is cleared once the loop ends.
 */
#include "frame/area_commands.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "describe/description_editor.h"
#include "describe/new_files.h"
#include "dialog/messages.h"
#include "external/external_programs.h"
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "file_list/save.h"
#include "file_ops/copy_to_directory.h"
#include "file_ops/date_marking.h"
#include "file_ops/delete_remove.h"
#include "file_ops/move_area.h"
#include "file_ops/rename.h"
#include "file_ops/verify_pass.h"
#include "platform/files/file_keeper.h"
#include "platform/machine/clock.h"
#include "platform/machine/sys_info.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/list_view.h"
#include "program_info.h"
#include "screen/file_area.h"
#include "screen/list_questions.h"
#include "screen/text_search.h"
#include "screen/viewer.h"

namespace koram {

namespace {

constexpr std::uint8_t BANNER_ATTR = 0x0E;
constexpr int INFO_COLUMN = 50;
constexpr std::size_t TIME_WIDTH = 30;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text longer than the buffer is cut, not refused: vsnprintf answers the length it needed, so 300
// is brought down to the 255 characters that buf really holds. A formatting error gives an empty
// string.
std::string format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// The columns of the key table.
constexpr bool ENTRIES = true;
constexpr bool ANY = false;
constexpr const char* NO_DELETE = "Cannot Delete files off of CD-ROM";
constexpr const char* NO_MOVE = "Cannot Move files off of CD-ROM";
// A row with SAME has its function's answer dropped by act, so what that function returns has no
// effect on list_changed_.
constexpr int SAME = LEAVES_CHANGED;

// Where the key summary names a command: on page 1, on page 2, on both, or
// nowhere.
constexpr std::array<SummaryText, 2> page_1(int row, int column, const char* text = nullptr) {
  return {{{row, column, text}, {}}};
}
constexpr std::array<SummaryText, 2> page_2(int row, int column, const char* text) {
  return {{{}, {row, column, text}}};
}
constexpr std::array<SummaryText, 2> both_pages(SummaryText on_1, SummaryText on_2) {
  return {{on_1, on_2}};
}
constexpr std::array<SummaryText, 2> UNNAMED{};

// What a command's replaced lists and deleted files are kept under in the
// history: its key, for the commands that delete; a move into another area's
// list names the area it comes from; anything else writes this list, a save.
std::string kept_action(Key k, int area) {
  if (key::is_letter(k, 'D')) return "D";
  if (alt_keys('D').contains(k)) return "Alt-D";
  if (key::is_letter(k, 'A')) return "A";
  // Areas count from 0 in the code and from 1 in texts, so area 4 gives "move from area 5". The
  // offline commands share this name with the moves.
  if (key::is_letter(k, 'M') || alt_keys('M').contains(k) || key::is_letter(k, 'O') ||
      alt_keys('O').contains(k))
    return "move from area " + std::to_string(area + 1);
  return "save";
}

// Which of ten function keys from first (F1 or Alt-F1) k is: 1 to 10.
int function_key_number(Key k, Key first) { return (k - first) / 0x100 + 1; }

}  // namespace

// Draws the parts of the status window that stay for the whole visit; refresh_status writes the
// changing ones before each key. The total is kept in total_text_ because header_command needs it
// as well.
AreaCommandLoop::AreaCommandLoop(Workspace& work, int area)
    : work_(work),
      area_(area),
      status_(0, 0, SCREEN_COLS, STATUS_ROWS, colour_stats(), colour_stats(), Border::none) {
  const std::string path_title = "[ " + std::string(work.areas.at(area).path) + " ]";
  // Centres the title on 79 columns: a path of 9 characters makes a title of 13 with its brackets
  // and blanks, which starts at column 33.
  line_with_title(status_, 3, path_title, (79 - static_cast<int>(path_title.size())) / 2);
  total_text_ = list_total_text(work.open_list.list);
  status_.put(0, 0, format("File area # %d     ", area + 1));
  status_.put(2, 0, format("Total bytes: %s            ", total_text_.c_str()));
  status_.put(0, 33, " KO-RAM " KORAM_VERSION " ", BANNER_ATTR);
}

// Runs before each key is read, so whatever the last command did to the list or the view is
// settled here, before the next one acts on the selected entry.
void AreaCommandLoop::refresh_status() {
  OpenList& open_list = work_.open_list;
  if (keep_view_on_list(open_list)) draw_rows(open_list);
  // The total is counted again only after a change that may alter it. Going down to 1, not 0,
  // keeps the change marked as unsaved.
  if (list_changed_ == 2) {
    show_total();
    list_changed_ = 1;
  }
  // Cut to 30 characters, so that the text starting at column 50 ends by column 79.
  std::string when = format_time("%a, %b %d,%Y  %I:%M %p", local_now());
  if (when.size() > TIME_WIDTH) when.resize(TIME_WIDTH);
  status_.put(2, INFO_COLUMN, when);
  // A negative count is raised to 0 before the conversion; -1 would otherwise show as
  // 18446744073709551615.
  status_.put(0, INFO_COLUMN,
              format("Free Memory: %llu bytes ",
                     static_cast<unsigned long long>(std::max(free_memory_bytes(), 0LL))));
  // Positions count from 0, so both are shown one higher; an empty list has a last position of -1
  // and shows "of 0".
  status_.put(1, 0,
              format("File: %d of %d     ", open_list.view.selected + 1, open_list.view.last + 1));
}

// A false answer leaves list_changed_ as it is: a command that changed nothing does not hide an
// earlier unsaved change, and a failed Ctrl-S does not mark the list as saved.
void AreaCommandLoop::command_answered(bool answer, int value) {
  if (answer) list_changed_ = value;
}

// Handles one key and answers whether the loop goes on. Navigation gets the key first, so a table
// row for a key that list_navigate takes would never run. The checks for entries and for CD-ROM
// come before the command, so a refused key changes nothing and the loop continues.
bool AreaCommandLoop::act(Key k) {
  OpenList& open_list = work_.open_list;
  if (list_navigate(
          open_list.view, k, [&](Direction direction) { move_highlight(open_list, direction); },
          [&] { draw_rows(open_list); }))
    return true;
  // Any other key not in the table does nothing here.
  const AreaCommand* command = area_command(k);
  if (command == nullptr) return true;
  if (command->needs_entries && open_list.view.last < 0) return true;
  if (command->cdrom_refusal != nullptr && work_.areas.at(area_).kind == AREA_CDROM) {
    report_error(command->cdrom_refusal, "", false);
    return true;
  }
  // A named object, so that it lasts until act returns and covers the whole run of the command. It
  // is made after the refusals, so a refused key starts no job.
  const KeepingJob keeping(kept_action(k, area_), area_ + 1);
  const bool answer = command->run(*this, k);
  if (command->changed != LEAVES_CHANGED) command_answered(answer, command->changed);
  // Esc is not the only way out: a save that has to load the list from disk sets list_gone_ when
  // that load fails, and the loop must not go on without a list.
  return !left_ && !list_gone_;
}

// Each takes the loop and the key pressed and answers whether the list
// changed; the key table says what that answer does to list_changed.
struct AreaCommandLoop::Commands {
  static bool leave(AreaCommandLoop& loop, Key) {
    // The outcome goes into left_, which act reads after the command; the returned false is not
    // used.
    loop.left_ = loop.leave();
    return false;
  }
  static bool tag(AreaCommandLoop& loop, Key) {
    OpenList& open_list = loop.work_.open_list;
    toggle_tag(open_list);
    // Steps down after tagging, so repeated presses tag a run of entries; on the last entry the
    // highlight stays.
    if (open_list.view.selected < open_list.view.last) move_highlight(open_list, Direction::down);
    return false;
  }
  static bool tag_all(AreaCommandLoop& loop, Key k) {
    // Alt-T and Alt-U share this function, and only Alt-T passes true. The koram:: is needed
    // because the member of the same name hides the free function.
    koram::tag_all(loop.work_.open_list, k == key::ALT_T);
    return false;
  }
  static bool view(AreaCommandLoop& loop, Key) {
    view_description(loop.work_.open_list);
    return false;
  }
  static bool search(AreaCommandLoop& loop, Key) {
    // search_text_ belongs to the loop, so it outlives a single search and ends with the visit to
    // the area.
    text_search(loop.work_.open_list, SearchScope::this_area, loop.search_text_);
    return false;
  }
  static bool sort(AreaCommandLoop& loop, Key) {
    const bool sorted = sort_file_list_on_screen(loop.work_.open_list, loop.reporter_);
    draw_rows(loop.work_.open_list);
    return sorted;
  }
  static bool header(AreaCommandLoop& loop, Key) { return loop.header_command(); }
  static bool save(AreaCommandLoop& loop, Key) { return loop.save_list(); }
  static bool summary_page(AreaCommandLoop& loop, Key) {
    loop.summary_page_ = loop.summary_page_ == 1 ? 2 : 1;
    show_key_summary(loop.work_.areas, loop.area_, loop.summary_page_);
    return false;
  }
  static bool help(AreaCommandLoop&, Key) {
    help_show("%area functions%");
    return false;
  }
  static bool edit(AreaCommandLoop& loop, Key) {
    OpenList& open_list = loop.work_.open_list;
    return edit_description(open_list, open_list.view.selected, "", EditMode::edit);
  }
  static bool extract_one(AreaCommandLoop& loop, Key) {
    return extract_one_description(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool extract_tagged(AreaCommandLoop& loop, Key) {
    return extract_tagged_descriptions(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool add(AreaCommandLoop& loop, Key) {
    return add_new_files(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  // What a copy answers is not used: it changes no entry.
  static bool copy(AreaCommandLoop& loop, Key) {
    copy_file_to_directory(loop.work_.open_list, loop.work_.areas, loop.area_, false);
    return false;
  }
  static bool copy_tagged(AreaCommandLoop& loop, Key) {
    copy_tagged_to_directory(loop.work_.open_list, loop.work_.areas, loop.area_);
    return false;
  }
  static bool offline(AreaCommandLoop& loop, Key) {
    return move_file_offline(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool offline_tagged(AreaCommandLoop& loop, Key) {
    return move_tagged_offline(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool move(AreaCommandLoop& loop, Key) {
    return move_file_to_area(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool move_tagged(AreaCommandLoop& loop, Key) {
    return move_tagged_to_area(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool rename(AreaCommandLoop& loop, Key) {
    return rename_file(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  // D and R: the list is drawn again whatever the answer.
  static bool delete_or_remove(AreaCommandLoop& loop, Key k) {
    // One function serves D and R, and the key picks the mode; the CD-ROM refusal for D comes from
    // its table row and has been applied by act.
    const int answer = delete_or_remove_file(loop.work_.open_list, loop.work_.areas, loop.area_,
                                             key::is_letter(k, 'D') ? mode_delete : mode_remove);
    draw_rows(loop.work_.open_list);
    // Only 1 counts as a change. Testing for non-zero would also take a negative answer, with
    // which verify_sizes_on_screen stops its pass, for a changed list.
    return answer == 1;
  }
  static bool delete_or_remove_tagged(AreaCommandLoop& loop, Key k) {
    return koram::delete_or_remove_tagged(loop.work_.open_list, loop.work_.areas, loop.area_,
                                          alt_keys('D').contains(k) ? mode_delete : mode_remove);
  }
  static bool mark(AreaCommandLoop& loop, Key) {
    return mark_date_file(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  static bool mark_tagged(AreaCommandLoop& loop, Key) {
    const DateMarking marking =
        mark_date_tagged(loop.work_.open_list, loop.work_.areas, loop.area_);
    // Entries marked before the run stopped are changes all the same.
    return marking.finished || marking.marked > 0;
  }
  static bool verify(AreaCommandLoop& loop, Key) {
    return verify_sizes_on_screen(loop.work_.open_list, loop.work_.areas, loop.area_);
  }
  // The external programs need no entry: F1 is a shell by default.
  static bool program(AreaCommandLoop& loop, Key k) {
    // Key codes of neighbouring function keys are taken to be 0x100 apart: a key 0x400 above F1
    // gives program 5. Alt-F1 to Alt-F10 are counted the same way from their own first key.
    run_program(loop.work_.open_list, loop.work_.areas, loop.area_,
                function_key_number(k, key::F1));
    return false;
  }
  static bool program_tagged(AreaCommandLoop& loop, Key k) {
    run_program_tagged(loop.work_.open_list, loop.work_.areas, loop.area_,
                       function_key_number(k, key::ALT_F1));
    return false;
  }
  static bool program_menu(AreaCommandLoop& loop, Key) {
    run_program(loop.work_.open_list, loop.work_.areas, loop.area_, PROGRAM_FROM_MENU);
    return false;
  }
};

// The one place that ties a key to its function, its refusals, its effect on list_changed_ and its
// place in the key summary. The changed value is stored only on a true answer: 2 for commands that
// may alter the total, 1 for other edits, 0 for a save. The table is static, so the span stays
// valid after the return; its size must grow with each new row.
std::span<const AreaCommand> area_key_table() {
  using C = AreaCommandLoop::Commands;
  // clang-format off
  static constexpr std::array<AreaCommand, 32> TABLE{{
      // keys                   entries  CD-ROM     changed  run
      {one_key(key::ESC),       ANY,     nullptr,   SAME,    C::leave,          page_2(3, 39, "<ESC>")},
      {one_key(key::SPACE),     ENTRIES, nullptr,   SAME,    C::tag,            page_2(3, 0, "<SPACE>")},
      {one_key(key::ALT_T),     ENTRIES, nullptr,   SAME,    C::tag_all,        page_1(3, 59, "Alt-T/U")},
      {one_key(key::ALT_U),     ENTRIES, nullptr,   SAME,    C::tag_all,        UNNAMED},
      {one_key(key::ENTER),     ANY,     nullptr,   SAME,    C::view,           page_2(4, 0, "<ENTER>")},
      {letter_keys('T'),        ENTRIES, nullptr,   SAME,    C::search,         page_1(1, 59)},
      {letter_keys('S'),        ENTRIES, nullptr,   1,       C::sort,           page_1(4, 39)},
      {letter_keys('H'),        ANY,     nullptr,   1,       C::header,         page_1(2, 19)},
      {one_key(key::CTRL_S),    ANY,     nullptr,   0,       C::save,           page_2(2, 39, "Ctrl-S")},
      {letter_keys('X'),        ANY,     nullptr,   SAME,    C::summary_page,   both_pages({4, 59}, {4, 39})},
      {one_key(key::ALT_H),     ANY,     nullptr,   SAME,    C::help,           UNNAMED},
      {letter_keys('E'),        ENTRIES, nullptr,   2,       C::edit,           page_1(4, 0)},
      {letter_keys('F'),        ENTRIES, nullptr,   1,       C::extract_one,    page_1(1, 26)},
      {alt_keys('F'),           ENTRIES, nullptr,   1,       C::extract_tagged, UNNAMED},
      {letter_keys('A'),        ANY,     nullptr,   2,       C::add,            page_1(1, 0)},
      {letter_keys('C'),        ENTRIES, nullptr,   SAME,    C::copy,           page_1(2, 7)},
      {alt_keys('C'),           ENTRIES, nullptr,   SAME,    C::copy_tagged,    UNNAMED},
      {letter_keys('O'),        ENTRIES, NO_MOVE,   2,       C::offline,        page_1(2, 46)},
      {alt_keys('O'),           ENTRIES, NO_MOVE,   2,       C::offline_tagged, UNNAMED},
      {letter_keys('M'),        ENTRIES, NO_MOVE,   2,       C::move,           page_1(4, 26)},
      {alt_keys('M'),           ENTRIES, NO_MOVE,   2,       C::move_tagged,    UNNAMED},
      // Rename makes its own CD-ROM check.
      {letter_keys('N'),        ANY,     nullptr,   1,       C::rename,         page_1(1, 41)},
      {letter_keys('D'),        ENTRIES, NO_DELETE, 2,       C::delete_or_remove,        page_1(3, 7)},
      {alt_keys('D'),           ENTRIES, NO_DELETE, 2,       C::delete_or_remove_tagged, UNNAMED},
      {letter_keys('R'),        ENTRIES, nullptr,   2,       C::delete_or_remove,        page_1(3, 46)},
      {alt_keys('R'),           ENTRIES, nullptr,   2,       C::delete_or_remove_tagged, UNNAMED},
      {letter_keys('K'),        ENTRIES, nullptr,   1,       C::mark,           page_1(3, 29)},
      {alt_keys('K'),           ENTRIES, nullptr,   1,       C::mark_tagged,    UNNAMED},
      {letter_keys('V'),        ENTRIES, nullptr,   2,       C::verify,         page_1(2, 59)},
      {ten_keys(key::F1),       ANY,     nullptr,   SAME,    C::program,        page_2(1, 0, "(Alt-) F1-F10")},
      {ten_keys(key::ALT_F1),   ANY,     nullptr,   SAME,    C::program_tagged, UNNAMED},
      {one_key(key::CTRL_D),    ANY,     nullptr,   SAME,    C::program_menu,   page_2(2, 0, "Ctrl-D")},
  }};
  // clang-format on
  return TABLE;
}

// The first row that holds the key wins, so a key placed in two rows would run only the earlier
// one. The pointer leads into the static table and is null for a key without a row.
const AreaCommand* area_command(Key k) {
  for (const AreaCommand& command : area_key_table())
    if (command.keys.contains(k)) return &command;
  return nullptr;
}

// Builds the header from the entry count (a last position of 24 gives 25) and the total text last
// shown. A failure answers false, so list_changed_ stays as it was; success shows the result until
// a key is pressed.
bool AreaCommandLoop::header_command() {
  FileList& list = work_.open_list.list;
  if (!make_header(list, work_.areas, area_, work_.open_list.view.last + 1, total_text_)
           .reported(reporter_))
    return false;
  {
    Window w(0, 0, 78, 11, colour_status(), colour_status(), Border::single_line);
    w.title_bottom("Press a key...", Align::right, colour_status());
    const auto& lines = list.header.lines;
    // Only the first 10 lines are shown; a longer header keeps its other lines in the list.
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i) w.print(lines[i]);
    read_key();
  }
  return true;
}

// True when the sysop leaves the area.
bool AreaCommandLoop::leave() {
  // With nothing to save there is no question, and Esc leaves at once.
  if (list_changed_ == 0) return true;
  Key answer;
  {
    // The window object ends with this block, before save_list writes to the screen.
    Window w(10, 17, 45, 3, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 2, "Do you wish to save KOFILES.BBS? [Y/n]");
    answer = read_key();
  }
  if (answer == key::ESC) return false;
  const unsigned char c = key::ascii(answer);
  // Only N drops the changes; Esc has already gone back to the list, and any other key, Enter
  // included, counts as yes and saves.
  if (c == 'N' || c == 'n') return true;
  // A failed save has been reported; the sysop stays with the list as it is.
  return save_list() || list_gone_;
}

// Serves both Ctrl-S and the question on leaving. The answer lets Ctrl-S set list_changed_ to 0
// and lets leave end the visit. When the save asks for the copy on disk instead, reload replaces
// the list before this returns.
bool AreaCommandLoop::save_list() {
  const SaveAnswer saved = save_file_list_on_screen(work_.open_list, work_.areas, area_, reporter_);
  // Blanks the place of the merge message first, so that one from an earlier save does not stay
  // beside the result of this one.
  status_.put(1, INFO_COLUMN, std::string(SCREEN_COLS - INFO_COLUMN, ' '));
  if (saved.merged > 0) {
    status_.put(1, INFO_COLUMN,
                saved.merged == 1 ? std::string("1 entry merged from disk")
                                  : format("%zu entries merged from disk", saved.merged));
    // Merged entries are new to the list on screen, so both the total and the rows are out of
    // date.
    show_total();
    draw_rows(work_.open_list);
  }
  if (saved.kind == SaveAnswer::load_from_disk) reload();
  return static_cast<bool>(saved);
}

// Replaces the list in memory with the one on disk, dropping unsaved changes. When the load fails,
// list_gone_ ends the loop through act, and also makes leave answer true although the save did not
// succeed.
void AreaCommandLoop::reload() {
  OpenList& open_list = work_.open_list;
  if (!load_area_list(open_list.list, work_.areas, area_, reporter_)) {
    list_gone_ = true;
    return;
  }
  // The old view's positions belong to the replaced list and may lie past the end of the new one,
  // so the view starts afresh before anything is drawn.
  open_list.view = fresh_list_view(open_list.list.last_entry());
  draw_rows(open_list);
  show_total();
  // The list has just been read from disk, so there is nothing to save and leaving asks no
  // question.
  list_changed_ = 0;
}

void AreaCommandLoop::show_total() {
  total_text_ = list_total_text(work_.open_list.list);
  // "Total bytes: " takes 13 columns, so this blanks the 15 after it; a shorter total would
  // otherwise leave digits of the old one behind.
  status_.put(2, 13, std::string(15, ' '));
  status_.put(2, 0, format("Total bytes: %s", total_text_.c_str()));
}

// Reads at least one key and answers the one that ended the visit. The inner block ends the loop
// object, and its status window with it, before the return.
Key area_commands(Workspace& work, int area) {
  Key k = 0;
  {
    AreaCommandLoop loop(work, area);
    do {
      loop.refresh_status();
      k = read_key();
    } while (loop.act(k));
    // Reached however the loop ended, so by now the changes have been saved or given up; nothing
    // may use the entries after this.
    work.open_list.list.clear();
  }
  return k;
}

// A list that cannot be loaded returns before any window is opened. The two window objects are
// locals, so they last for the whole visit and end in reverse order, the summary first, once
// area_commands returns.
void enter_area(Workspace& work, int area) {
  OpenList& open_list = work.open_list;
  ScreenReporter reporter;
  if (!load_area_list(open_list.list, work.areas, area, reporter)) return;
  open_list.view = fresh_list_view(open_list.list.last_entry());
  ListWindow list;
  KeySummaryWindow summary;
  show_key_summary(work.areas, area, 1);
  // An empty list has no rows to draw, but its commands still run, so that A can add the first
  // entries.
  if (open_list.view.last >= 0) draw_rows(open_list);
  area_commands(work, area);
}

}  // namespace koram
