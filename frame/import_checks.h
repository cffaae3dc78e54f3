// What the unattended import (/A#, /AA) asks of each file before it adds it,
// and what key A shows the sysop about a file it offers.
//
// Duplicates: the content index (koram.db) is asked for other files of the
// same content. Each file found to have one is logged in koram.err with the
// other file's area and path; with --skip-duplicates a file whose content an
// area already lists is left out (it stays where it is). A duplicate that no
// list has an entry for, such as a second copy of the same upload, is logged
// but keeps no file out, so two copies never keep each other out: the first
// is added and the second then finds it listed. An index that cannot be
// opened or asked is logged once, and the import goes on without it.
//
// The upload test (--test-uploads=COMMAND, frame/upload_check.h) runs on each
// file still to be added; a file that fails it is left out and logged with
// the reason. A command that cannot be started at all is an error of the
// area's work, so the run ends with the code that says so.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "content_index/content_index.h"
#include "describe/new_files.h"
#include "dialog/report.h"
#include "frame/upload_check.h"
#include "frame/workspace.h"

namespace koram {

struct ImportSettings {
  bool skip_duplicates = false;  // --skip-duplicates
  std::string test_uploads;      // --test-uploads=COMMAND; "" for none
  int upload_limit_ms = UPLOAD_TEST_LIMIT_MS;
};

class ImportChecks {
 public:
  ImportChecks(Workspace& work, ImportSettings settings, Reporter& reporter);
  ~ImportChecks();
  ImportChecks(const ImportChecks&) = delete;
  ImportChecks& operator=(const ImportChecks&) = delete;

  // The check import_new_files asks for each file of the area (an index
  // into the area table) whose list is open.
  ImportCheck for_area(int area);

 private:
  std::string check(int area, const std::string& dos_path, const std::string& host_path);
  std::string duplicate_check(int area, const std::string& dos_path, const std::string& host_path);
  ContentIndex* index();
  void index_problem(const std::string& first, const std::string& why);

  Workspace& work_;
  ImportSettings settings_;
  Reporter& reporter_;
  std::unique_ptr<ContentIndex> index_;
  bool index_tried_ = false;
  bool index_problem_logged_ = false;
  // What the upload test said of each file, by host path: a list loaded
  // again because another program changed it is not tested over.
  std::map<std::string, UploadTestResult> tested_;
};

// The notes of key A for the files offered in area: their duplicates, when
// koram.db is there (the screen never makes one). notes is empty without it.
class OfferNotes {
 public:
  OfferNotes(const OpenList& open_list, const AreaTable& areas, int area);
  ~OfferNotes();
  OfferNotes(const OfferNotes&) = delete;
  OfferNotes& operator=(const OfferNotes&) = delete;

  NewFileNotes notes();

 private:
  const OpenList& open_list_;
  const AreaTable& areas_;
  int area_;
  std::unique_ptr<ContentIndex> index_;
  bool problem_shown_ = false;
};

}  // namespace koram
