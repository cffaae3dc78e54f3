// Deleting a file that another program may hold open: the delete of D and
// Alt-D, of the move to another area, and of a new file the sysop turns down.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace koram {

// Deletes a file unless another program holds it open: then the "in use"
// countdown with "remove" runs, and the delete is tried again until it works
// or the sysop breaks the wait off.
//
// With kept_entry the file is a file the sysop deletes (D, Alt-D, A's d):
// it is handed to the history first, with its entry's lines (no line ends;
// none for a new file), and only then deleted. Without it the file is
// deleted and nothing is kept (the source of a move).
enum class DeleteResult { deleted, aborted, failed };
DeleteResult delete_file_waiting(std::string_view path, int& err,
                                 const std::vector<std::string>* kept_entry = nullptr);

}  // namespace koram
