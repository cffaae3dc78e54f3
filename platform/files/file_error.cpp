/*
 * Turns an error number into its message, answering KORAM's own two numbers here and leaving the
 * rest to strerror.
 */
#include "platform/files/file_error.h"

#include <cstring>

namespace koram {

std::string error_text(int err) {
  switch (err) {
    case NOT_A_REGULAR_FILE:
      return "Not a regular file";
    case LINK_LEADS_OUTSIDE:
      return "Link leads outside the mapped drives";
    default:
      return std::strerror(err);
  }
}

}  // namespace koram
