#include "frame/run_history.h"

#include <string>
#include <vector>

#include "dialog/messages.h"
#include "dialog/report.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_keeper.h"
#include "platform/files/text.h"
#include "platform/machine/clock.h"

namespace koram {

RunHistory::RunHistory(Workspace& work, const RunOptions& run, bool writes) {
  // A run that only reads (a check, an index, an export, the history list)
  // neither makes koram-history.db nor keeps anything, unless it is given
  // retention settings to store.
  if (!writes && !run.keep_days && !run.keep_bytes) return;
  std::string why;
  history_ = History::open(why);
  const std::string here = current_directory();
  if (history_) {
    std::string set_why;
    if ((run.keep_days || run.keep_bytes) &&
        !history_->set_retention(run.keep_days, run.keep_bytes, set_why))
      report_error(HISTORY_DB_NAME, set_why, false);
    // A restore leaves the pruning to the next run: the item it brings
    // back may be one that the retention would remove first.
    if (writes && run.restore.empty()) {
      std::vector<std::string> dirs{here + "/" + HISTORY_DIR_NAME};
      for (const std::string& top : mapped_drive_tops())
        dirs.push_back(top + "/" + HISTORY_DIR_NAME);
      history_->prune(now_seconds(), history_->retention(), dirs);
    }
  }
  keeper_ = std::make_unique<HistoryKeeper>(history_.get(), why, here);
  const AreaTable& areas = work.areas;
  keeper_->set_area_of_list([&areas](std::string_view dos_path) -> std::optional<int> {
    for (int i = 0; i < areas.count(); ++i) {
      if (same_ignoring_case(areas.at(i).list_file, dos_path)) return i + 1;
    }
    return std::nullopt;
  });
  keeper_->set_notice([](const std::string& where, const std::string& reason) {
    const std::string text = "No history kept in this run: " + reason;
    log_error(where, text);
    report_error(where, text, false);
  });
  install_file_keeper(keeper_.get());
}

RunHistory::~RunHistory() {
  if (installed_file_keeper() == keeper_.get()) install_file_keeper(nullptr);
}

}  // namespace koram
