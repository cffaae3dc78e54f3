/*
 * Passes a list job's outcome to the matching Reporter call, silently for done, and answers true
 * for a remark too, since that job succeeded.
 */
#include "file_list/list_outcome.h"

namespace koram {

bool ListOutcome::reported(Reporter& reporter) const {
  switch (kind) {
    case done:
      break;
    case done_with_remark:
      reporter.remark(first, second);
      break;
    case in_use:
      reporter.list_in_use(first);
      break;
    case missing:
      reporter.list_missing(first, second);
      break;
    case failed:
      reporter.error(first, second);
      break;
  }
  return static_cast<bool>(*this);
}

}  // namespace koram
