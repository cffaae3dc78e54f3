// What a job on a list file came to: done, or why not, with the two lines
// that say so. The job itself tells nobody; its caller hands the outcome to
// the sysop through a Reporter (dialog/report.h).
#pragma once

#include <string>
#include <string_view>

#include "dialog/report.h"

namespace koram {

struct ListOutcome {
  enum Kind {
    done,
    // Done, with first and second worth telling a sysop at the screen.
    done_with_remark,
    // Given up because another program holds the file; first is its path.
    in_use,
    // The list file does not exist; first is its path, second why it could
    // not be opened.
    missing,
    // Not done; first and second say why.
    failed,
  };
  Kind kind = done;
  std::string first;
  std::string second;

  static ListOutcome failure(std::string_view first, std::string_view second) {
    return {failed, std::string(first), std::string(second)};
  }

  explicit operator bool() const { return kind == done || kind == done_with_remark; }

  // Hands the outcome to reporter (nothing for done); answers whether the
  // job was done.
  bool reported(Reporter& reporter) const;
};

}  // namespace koram
