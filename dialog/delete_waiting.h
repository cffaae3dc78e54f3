// Deleting a file that another program may hold open: the delete of D and
// Alt-D, of the move to another area, and of a new file the sysop turns down.
#pragma once

#include <string_view>

namespace koram {

// Deletes a file unless another program holds it open: then the "in use"
// countdown with "remove" runs, and the delete is tried again until it works
// or the sysop breaks the wait off.
enum class DeleteResult { deleted, aborted, failed };
DeleteResult delete_file_waiting(std::string_view path, int& err);

}  // namespace koram
