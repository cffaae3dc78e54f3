// The refusal every command on files shares: an entry whose name column
// would lead out of the area's directory is not acted on.
#pragma once

#include "file_list/file_list.h"

namespace koram {

// An entry whose name column is not a plain file name ("..\NEWUP\V.Z")
// would have an operation act on a file of another directory: this shows
// "Not a plain file name: " with the name in the error window and answers
// true; a plain name answers false and shows nothing.
bool refuse_unplain_name(const file_entry& entry);

}  // namespace koram
