#include "frame/finish.h"

#include <cstdio>

#include "dialog/report.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"

namespace koram {

int finish(Workspace& work, int code) {
  work.areas.free();
  help_close();
  console_stop();
  // Standard output that holds a document (JSON) holds nothing else.
  std::FILE* last_words = standard_output_holds_document() ? stderr : stdout;
  std::fflush(stdout);
  if (code != 0) std::fprintf(last_words, "\n\nError: Exit Code = %d\n", code);
  std::fflush(last_words);
  return code;
}

}  // namespace koram
