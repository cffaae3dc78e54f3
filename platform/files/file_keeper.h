// Keeping what the program replaces or deletes. Before a file list,
// KOFAREA.DAT or KORAM.DAT is replaced, and before D, Alt-D or A deletes a
// file, the installed keeper is handed the file so it can keep it (the
// history). None is installed unless the program installs one, so tests and
// tools replace and delete exactly as before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

class FileKeeper {
 public:
  virtual ~FileKeeper() = default;

  // host is the regular file that dos_path names, about to be replaced; the
  // new file is complete and flushed and only waits to take the name.
  virtual void keep_replaced(std::string_view dos_path, const std::string& host) = 0;
  // host is the file that dos_path names, about to be deleted; entry_lines
  // are its entry in the list as it stood (no line ends), if it had one.
  virtual void keep_deleted(std::string_view dos_path, const std::string& host,
                            const std::vector<std::string>& entry_lines) = 0;

  // The work in hand ("save", "/SF1", "D" ...) and the number of the area it
  // works on (1 for the first), for what is kept while it lasts.
  struct Job {
    std::string action;
    std::optional<int> area;
  };
  const Job& job() const { return job_; }
  void set_job(Job job) { job_ = std::move(job); }

 private:
  Job job_;
};

// Installs the keeper the replacements and deletes hand their files to;
// nullptr installs none.
void install_file_keeper(FileKeeper* keeper);
FileKeeper* installed_file_keeper();

// Names the work in hand on the installed keeper while it lives, and puts
// back the name before it at its end. Does nothing when none is installed.
class KeepingJob {
 public:
  KeepingJob(std::string action, std::optional<int> area);
  ~KeepingJob();
  KeepingJob(const KeepingJob&) = delete;
  KeepingJob& operator=(const KeepingJob&) = delete;

 private:
  FileKeeper* keeper_;
  FileKeeper::Job before_;
};

// Deletes the file at path, handing it first to the installed keeper with
// its entry's lines. False with err set when the delete fails.
bool delete_file_kept(std::string_view path, const std::vector<std::string>& entry_lines,
                      int& err);

}  // namespace koram
