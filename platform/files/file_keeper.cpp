/*
 * Holds the one installed keeper in a plain global pointer that is read without locking. Nothing
 * here deletes the keeper, so whoever installs it must keep it alive until it is replaced.
 */
#include "platform/files/file_keeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/dos_path.h"

namespace koram {
namespace {

FileKeeper* g_keeper = nullptr;

}  // namespace

void install_file_keeper(FileKeeper* keeper) { g_keeper = keeper; }

FileKeeper* installed_file_keeper() { return g_keeper; }

KeepingJob::KeepingJob(std::string action, std::optional<int> area) : keeper_(g_keeper) {
  if (keeper_ == nullptr) return;
  // Saved so that nested jobs unwind: a "D" begun during a "save" puts "save" back when it ends.
  before_ = keeper_->job();
  keeper_->set_job({std::move(action), area});
}

KeepingJob::~KeepingJob() {
  // The keeper may have been taken away meanwhile (the run ending).
  if (keeper_ != nullptr && keeper_ == g_keeper) keeper_->set_job(std::move(before_));
}

bool delete_file_kept(std::string_view path, const std::vector<std::string>& entry_lines,
                      int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  struct stat st;
  // The keeper must see the file before unlink takes its name. lstat leaves out symbolic links,
  // whose targets are not being deleted.
  if (g_keeper != nullptr && ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    g_keeper->keep_deleted(path, host, entry_lines);
  if (::unlink(host.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace koram
