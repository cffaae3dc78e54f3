// The web page of the lists for callers: a directory that holds index.html,
// the page (the same for every BBS, kept in the program), and entries.js, a
// script that gives the areas and their entries to the page in one variable,
// so the page works opened straight from disk as well as from a web server.
//
// entries.js:
//   var KORAM_LISTS = {"generated": "...", "bbs_directory": "C:\\KO\\",
//     "areas": [{"number": 1, "description": "...", "directory": "C:\\...\\",
//       "url": "https://.../KO/FILES/UTILS/" (only with a URL prefix),
//       "cdrom": false, "has_list": true, "files": 19, "bytes": 1315412,
//       "entries": [[name, size, date, description, offline, link], ...]}]};
// where size is the number of bytes or null, date "YYYY-MM-DD" or null, the
// description its lines joined by "\n", offline 1 or 0, and link (only with
// a URL prefix) the name percent-encoded. Every text is CP437 decoded to
// Unicode, and written so that no text can end the script or open a comment
// ("<" is written \u003c).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export/export_model.h"

namespace koram {

// The writer of the two files in directory, which is a host path and is made
// when it is missing (its parent must exist). url_prefix "" gives no links.
std::unique_ptr<ExportWriter> make_web_page_writer(const std::string& directory,
                                                   const std::string& url_prefix);

// Bytes percent-encoded for a URL path part: letters, digits and "-._~" stay,
// every other byte becomes %XX.
std::string percent_encoded(std::string_view bytes);

// The address of an area's directory under url_prefix: the DOS directory
// without its drive, each part percent-encoded, joined by "/", ending in "/".
// "https://bbs.example/files" and "C:\KO\FILES\UTILS\" give
// "https://bbs.example/files/KO/FILES/UTILS/".
std::string area_url(std::string_view url_prefix, std::string_view dos_directory);

// A UTF-8 text as a JavaScript string literal, quotes included, that is
// safe inside a script element.
std::string script_string(std::string_view utf8);

// The page, index.html.
std::string_view web_page_source();

}  // namespace koram
