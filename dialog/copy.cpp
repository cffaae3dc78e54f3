#include "dialog/copy.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/files/byte_copy.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"
#include "platform/files/file_stamp.h"
#include "platform/files/find_file.h"
#include "platform/files/replace.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"

namespace koram {

std::uint64_t copy_percent(std::uint64_t copied, std::uint64_t length) {
  return length == 0 ? 100 : copied * 100 / length;
}

namespace {

// The last name of a DOS path.
std::string_view last_name(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// One line of the overwrite question: the file's name as the directory gives
// it, its date and time and its size. The year shows in two digits and the
// hour on the 12-hour clock, noon and midnight as 12.
std::string file_line(const char* label, std::string_view path, const FileIdentity& known) {
  FindData found;
  FindFile find;
  if (find.first(path)) {
    found = find.data();
  } else {
    // Not a plain file the directory search shows (a hidden name): what is
    // known of it is shown under the name as given.
    found.name = std::string(last_name(path));
    found.size = known.size;
    found.mtime = static_cast<std::time_t>(known.mtime_ns / 1'000'000'000);
  }
  std::tm t{};
  localtime_r(&found.mtime, &t);
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s: %s %02d/%02d/%02d %02d:%02d%cm %lld bytes", label,
                found.name.c_str(), t.tm_mon + 1, t.tm_mday, t.tm_year % 100, hour, t.tm_min,
                t.tm_hour >= 12 ? 'p' : 'a', static_cast<long long>(found.size));
  return buf;
}

// Asks whether the existing target may be overwritten; only y and Y say yes.
bool ask_overwrite(std::string_view source, const FileIdentity& source_id,
                   std::string_view target) {
  FileIdentity target_id;
  int err = 0;
  file_identity(target, target_id, err);
  Key k;
  {
    Window w(10, 10, 55, 6, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 2, file_line("Source", source, source_id));
    w.put(2, 2, file_line("Target", target, target_id));
    w.put(4, 2, "File exists. Overwrite file? [y/N]");
    k = read_key();
  }
  return answer_no_default(k);
}

// The window with the percentage done, and the buffer of one copy.
class CopyProgress {
 public:
  explicit CopyProgress(std::uint64_t length) : length_(length) {
    window_.emplace(10, 17, 19, 4, colour_status(), colour_status(), Border::single_line, true);
    window_->put(1, 2, "Copying File...");
    flush_screen();
  }

  // False (reported) when the buffer cannot be had; the window is closed
  // first.
  bool take_buffer() {
    try {
      buffer_ = std::make_unique_for_overwrite<char[]>(COPY_PIECE);
      return true;
    } catch (const std::bad_alloc&) {
      window_.reset();
      report_error("Not enough memory to COPY", "", false);
      return false;
    }
  }

  // Copies from one descriptor to the other to the source's end, showing
  // the percentage after each piece. False when a read or a write failed;
  // failed_side() and error() tell which and why.
  bool copy(int from_fd, int to_fd) {
    ByteCopier copier(from_fd, to_fd, std::span<char>(buffer_.get(), COPY_PIECE));
    std::uint64_t copied = 0;
    std::uint64_t shown = 101;
    for (;;) {
      const long n = copier.next();
      if (n == 0) return true;
      if (n < 0) {
        failed_ = copier.failed_side();
        err_ = copier.error();
        return false;
      }
      copied += static_cast<std::uint64_t>(n);
      const std::uint64_t percent = copy_percent(copied, length_);
      // Only a change is drawn: a big file takes many pieces to the percent.
      if (percent != shown) {
        char text[32];
        std::snprintf(text, sizeof text, "%llu%%  ", static_cast<unsigned long long>(percent));
        window_->put(2, 8, text);
        flush_screen();
        shown = percent;
      }
    }
  }

  ByteCopier::Side failed_side() const { return failed_; }
  int error() const { return err_; }

 private:
  std::uint64_t length_;
  std::optional<Window> window_;
  std::unique_ptr<char[]> buffer_;
  ByteCopier::Side failed_ = ByteCopier::Side::none;
  int err_ = 0;
};

// A failed copy, reported with the path of the file that failed.
CopyResult report_copy_failure(const CopyProgress& progress, std::string_view source,
                               std::string_view target) {
  if (progress.failed_side() == ByteCopier::Side::source) {
    report_error(source, error_text(progress.error()), false);
    return CopyResult::not_copied;
  }
  report_error(target, error_text(progress.error()), false);
  return CopyResult::write_failed;
}

// The copy into a target that did not exist: a new file that takes the
// target's name only once it is complete and flushed, so a copy cut short
// (a failure, or the program killed) leaves nothing under that name.
CopyResult copy_to_new(DosFile& src, const FileIdentity& source_id, std::string_view source,
                       std::string_view target) {
  std::optional<CopyProgress> progress;
  bool copied = false;
  bool no_memory = false;
  int err = 0;
  const bool made = create_file_filled(
      target,
      [&](int fd, int& fill_err) {
        progress.emplace(static_cast<std::uint64_t>(source_id.size));
        if (!progress->take_buffer()) {
          no_memory = true;
          return false;
        }
        copied = progress->copy(src.fd(), fd);
        if (!copied) {
          fill_err = progress->error();
          return false;
        }
        return set_descriptor_mtime(fd, source_id.mtime_ns, fill_err);
      },
      err);
  if (made) return CopyResult::copied;
  if (no_memory) return CopyResult::not_copied;
  if (progress && !copied) return report_copy_failure(*progress, source, target);
  // The new file could not be made, or every byte was copied and setting the
  // date, flushing or naming it failed (a file put under the name meanwhile
  // is kept).
  report_error(target, error_text(err), false);
  return CopyResult::write_failed;
}

// The copy over a target that exists: into a new file beside it that takes
// its name only once complete, while the old target is held with no sharing.
CopyResult copy_over(DosFile& src, const FileIdentity& source_id, std::string_view source,
                     std::string_view target) {
  DosFile held;
  if (!held.open(target, Access::write, Share::deny_all)) {
    report_error(target, error_text(held.error()), false);
    return CopyResult::write_failed;
  }
  CopyProgress progress(static_cast<std::uint64_t>(source_id.size));
  if (!progress.take_buffer()) return CopyResult::not_copied;
  bool copied = false;
  int err = 0;
  const bool replaced = replace_file_filled(
      target,
      [&](int fd, int& fill_err) {
        copied = progress.copy(src.fd(), fd);
        if (!copied) {
          fill_err = progress.error();
          return false;
        }
        return set_descriptor_mtime(fd, source_id.mtime_ns, fill_err);
      },
      err, &held, KeepOld::no);
  held.close();
  if (replaced) return CopyResult::copied;
  if (!copied) return report_copy_failure(progress, source, target);
  // Every byte was copied; setting the date, flushing or the renaming failed.
  report_error(target, error_text(err), false);
  return CopyResult::write_failed;
}

}  // namespace

bool ask_overwrite_file(std::string_view source, std::string_view target) {
  FileIdentity source_id;
  int err = 0;
  file_identity(source, source_id, err);
  return ask_overwrite(source, source_id, target);
}

CopyResult copy_file_with_progress(std::string_view source, std::string_view target,
                                   ExistingTarget existing) {
  DosFile src;
  if (!open_waiting(src, source, Access::read, Share::deny_write, "read")) {
    // An in_use() here is a wait the sysop broke off: nothing more to say.
    if (!src.in_use()) report_error(source, error_text(src.error()), false);
    return CopyResult::not_copied;
  }
  FileIdentity source_id;
  int err = 0;
  if (!file_identity(src, source_id, err)) {
    report_error(source, error_text(err), false);
    return CopyResult::not_copied;
  }

  // Another spelling of the source (a case, a link, a second name) would be
  // truncated or replaced by the copy of itself.
  FileIdentity target_id;
  const bool target_exists = file_identity(target, target_id, err);
  if (target_exists && target_id.same_file(source_id)) {
    report_error(target, "Cannot copy a file onto itself", false);
    return CopyResult::write_failed;
  }

  if (!target_exists) return copy_to_new(src, source_id, source, target);
  if (existing == ExistingTarget::ask && !ask_overwrite(source, source_id, target))
    return CopyResult::not_copied;
  return copy_over(src, source_id, source, target);
}

}  // namespace koram
