// The keeper the program installs for a run: each list, KORAM.DAT or
// KOFAREA.DAT about to be replaced, and each file D, Alt-D or A is about to
// delete, is kept in the history before it goes.
//
// A file is kept by a hard link in `.koram-history/` (mode 0700) at the top
// of the mapped drive that holds it, or beside KORAM.DAT for KORAM.DAT and
// for a file on no mapped drive, so no area's list or upload scan ever sees
// it. Where no link can be made (another file system, one without links) it
// is copied with the original's permissions and time, and the copy is
// flushed. Then it is recorded; only after that does the caller rename or
// delete, so a run killed at any point leaves the history pointing at files
// that are there (a kept file not yet recorded is removed by the retention).
//
// A history that cannot be kept (a folder that cannot be written, a
// database that cannot be opened) does not stop the work: it is said once,
// and nothing more is kept in the run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"
#include "platform/files/file_keeper.h"

namespace koram {

class HistoryKeeper final : public FileKeeper {
 public:
  // history may be null, with why saying why it could not be opened; the
  // keeper then keeps nothing and says so at the first file it is handed.
  // config_dir is the folder of KORAM.DAT (the current directory).
  HistoryKeeper(History* history, std::string why, std::string config_dir);

  // The area (1 for the first) whose list file a DOS path is, if any: the
  // area of a replaced list. Without it a replaced file has the job's area.
  using AreaOfList = std::function<std::optional<int>(std::string_view dos_path)>;
  void set_area_of_list(AreaOfList area_of_list) { area_of_list_ = std::move(area_of_list); }
  // Where it says, once, that no history is kept: the place and the reason.
  using Notice = std::function<void(const std::string& where, const std::string& why)>;
  void set_notice(Notice notice) { notice_ = std::move(notice); }
  // The call that makes the hard link (::link), for tests that make it fail.
  using LinkCall = std::function<int(const char* from, const char* to)>;
  void set_link_call(LinkCall link) { link_ = std::move(link); }

  void keep_replaced(std::string_view dos_path, const std::string& host) override;
  void keep_deleted(std::string_view dos_path, const std::string& host,
                    const std::vector<std::string>& entry_lines) override;

  // Whether the history has been given up for the run.
  bool given_up() const { return given_up_; }
  // The folder a file at host is kept in.
  std::string history_dir_for(const std::string& host) const;

 private:
  void keep(std::string_view dos_path, const std::string& host, bool deleted,
            const std::vector<std::string>& entry_lines, std::optional<int> area);
  void give_up(const std::string& where, const std::string& why);

  History* history_;
  std::string why_;
  std::string config_dir_;
  AreaOfList area_of_list_;
  Notice notice_;
  LinkCall link_;
  bool given_up_ = false;
  unsigned serial_ = 0;
};

}  // namespace koram
