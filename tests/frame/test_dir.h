// The temporary current directory and file helpers under the names the file
// list tests know them by; they live in tests/support/temp_dir.h.
#pragma once

#include "tests/support/temp_dir.h"

namespace koram::testing_support {

using test_support::read_file;
using test_support::TempCwd;
using test_support::write_file;

}  // namespace koram::testing_support
