// The history for one run: koram-history.db opened beside KORAM.DAT, the
// retention settings of the command line kept there, what is kept too long
// or beyond the bytes removed when the run writes, and the keeper installed
// so every replaced list, KORAM.DAT and KOFAREA.DAT, and every file the
// sysop deletes, is kept until the run ends.
#pragma once

#include <memory>

#include "frame/command_line.h"
#include "frame/workspace.h"
#include "history/history.h"
#include "history/keeper.h"

namespace koram {

class RunHistory {
 public:
  // writes: whether the run may replace or delete anything (a screen
  // session, batch options, a restore), so the retention is applied.
  RunHistory(Workspace& work, const RunOptions& run, bool writes);
  ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

 private:
  std::unique_ptr<History> history_;
  std::unique_ptr<HistoryKeeper> keeper_;
};

}  // namespace koram
