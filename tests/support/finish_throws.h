// finish() in tests: it throws FinishCalled instead of ending the test
// program, for the life of a FinishThrows.
#pragma once

#include <functional>

#include "frame/finish.h"

namespace koram::test_support {

class FinishThrows {
 public:
  FinishThrows() { finish_throws_for_testing(true); }
  ~FinishThrows() { finish_throws_for_testing(false); }
  FinishThrows(const FinishThrows&) = delete;
  FinishThrows& operator=(const FinishThrows&) = delete;
};

// The exit code fn ends the program with through finish(), or -1000 when it
// returns.
inline int finish_code(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FinishCalled& f) {
    return f.code;
  }
  return -1000;
}

}  // namespace koram::test_support
