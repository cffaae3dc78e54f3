#include "dialog/delete_waiting.h"

#include "dialog/messages.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_keeper.h"

namespace koram {

DeleteResult delete_file_waiting(std::string_view path, int& err,
                                 const std::vector<std::string>* kept_entry) {
  for (;;) {
    // Holding the file with no sharing shows whether another program has it
    // open (a download in progress), which on Linux would not stop the
    // delete itself.
    DosFile held;
    if (!held.open(path, Access::read, Share::deny_all) && held.in_use()) {
      if (!wait_in_use(path, "remove")) return DeleteResult::aborted;
      continue;
    }
    const bool deleted = kept_entry != nullptr ? delete_file_kept(path, *kept_entry, err)
                                               : delete_file(path, err);
    if (deleted) return DeleteResult::deleted;
    return DeleteResult::failed;
  }
}

}  // namespace koram
