// The check of the areas (--check): each list against its directories on
// disk, and the areas' files against each other through the content index.
// It changes nothing in the BBS's files: the lists are read under a shared
// lock only, and the files are opened for reading at most.
#pragma once

#include <string>
#include <vector>

#include "dialog/report.h"
#include "file_list/list_check.h"
#include "frame/command_line.h"
#include "frame/workspace.h"

namespace koram {

// Checks the areas of run.areas (every area when it names none; CD-ROM
// areas only with run.cdrom) and reports each problem, one line each, on
// standard output, or as one JSON document with run.json. An area whose list
// cannot be read (held by another program past the waits, missing, broken)
// counts as not done; problems found make the run end with
// EXIT_PROBLEMS_FOUND unless an area was not done. Answers 0, or the exit
// code that ends the run: the area table's, or EXIT_AREAS_NOT_DONE when the
// content index cannot be brought up to date (the report is written all the
// same, without the duplicates).
int run_check(Workspace& work, const RunOptions& run, BatchReporter& reporter);

// The problems in the order they are reported: by area, then missing, size,
// unreadable, unlisted, duplicate, then by name.
void sort_problems(std::vector<CheckProblem>& problems);

// The report's forms: a line "AREA<tab>KIND<tab>NAME<tab>DETAIL", and the
// JSON document {"problems": [...]} with one problem on each line. Names and
// details are CP437 bytes, given in JSON as UTF-8.
std::string problem_line(const CheckProblem& problem);
std::string problems_json(const std::vector<CheckProblem>& problems);

}  // namespace koram
