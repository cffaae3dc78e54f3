// The lists as one JSON document, UTF-8 (the CP437 texts decoded):
//
//   {"generated": "2026-12-18T11:20:00+00:00", "bbs_directory": "C:\\KO\\",
//    "areas": [{"number": 1, "description": "Utilities",
//               "directory": "C:\\KO\\FILES\\UTILS\\", "cdrom": false,
//               "files": 19, "bytes": 1315412,
//               "entries": [{"name": "COMPR103.ZIP", "size": null,
//                            "offline": true, "date": "1992-11-25",
//                            "description": ["line", "line"],
//                            "exists": true}]}]}
//
// size is null for an entry marked OFFLINE or without a size, date null
// when the date column holds no date.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export/export_model.h"

namespace koram {

class OutputFile;

std::unique_ptr<ExportWriter> make_json_writer(OutputFile& out);

// A CP437 text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view cp437);

}  // namespace koram
