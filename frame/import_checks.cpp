/*
 * Decides whether a new file may enter an area, and gives the notes shown when new files are
 * offered. ImportChecks hands out one callback per area; it looks for the same content in the
 * index, then runs the configured upload test, and answers an empty string to accept or a reason
 * to refuse. The callbacks share one index, opened at first use, and the test results so far.
 * OfferNotes only describes duplicates and refuses nothing. Both kinds of callback point back to
 * their object, which must outlive them.
 */
#include "frame/import_checks.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "dialog/messages.h"
#include "duplicates/duplicates.h"

namespace koram {

namespace {

// The lines of key A's question that name duplicates, at most.
constexpr std::size_t MOST_NOTE_LINES = 4;

// What koram.err says of a file's duplicates: the first one that is listed
// (or the first of all), and how many more there are.
std::string duplicate_log_text(const std::vector<Duplicate>& found) {
  // found must not be empty; duplicate_check returns before calling with none. With three
  // duplicates of which only the second is listed, the text names the second and ends in "and 2
  // more".
  std::size_t shown = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i].listed) {
      shown = i;
      break;
    }
  }
  const Duplicate& d = found[shown];
  std::string text = "Same content as area " + std::to_string(d.file.area) + ": " +
                     d.file.dos_path + (d.listed ? " (listed)" : " (not listed)");
  if (found.size() > 1) text += " and " + std::to_string(found.size() - 1) + " more";
  return text;
}

bool any_listed(const std::vector<Duplicate>& found) {
  for (const Duplicate& d : found)
    if (d.listed) return true;
  return false;
}

}  // namespace

ImportChecks::ImportChecks(Workspace& work, ImportSettings settings, Reporter& reporter)
    : work_(work), settings_(std::move(settings)), reporter_(reporter) {}

ImportChecks::~ImportChecks() = default;

// The callback keeps a bare this pointer, so it must not be called once this object is gone.
ImportCheck ImportChecks::for_area(int area) {
  return [this, area](const std::string& dos_path, const std::string& host_path) {
    return check(area, dos_path, host_path);
  };
}

// One flag covers both a failed open and a failed lookup, so at most one index problem is reported
// per object, however many files are checked.
void ImportChecks::index_problem(const std::string& first, const std::string& why) {
  if (index_problem_logged_) return;
  index_problem_logged_ = true;
  report_error(first, why, true);
}

ContentIndex* ImportChecks::index() {
  // Set before the attempt, so a failed open is not tried again for each file; later calls just
  // get null and the duplicate check is passed over.
  if (!index_tried_) {
    index_tried_ = true;
    std::string why;
    bool busy = false;
    index_ = ContentIndex::open(index_path(), why, &busy);
    if (!index_)
      index_problem(busy ? INDEX_IN_USE : "The content index cannot be opened",
                    why + "; new files are added without looking for duplicates");
  }
  return index_.get();
}

// Gives a reason only for a duplicate that is listed, and only with skip_duplicates set; otherwise
// a find is reported and the file goes on. The index gets area + 1, so area 0 is recorded as 1.
std::string ImportChecks::duplicate_check(int area, const std::string& dos_path,
                                          const std::string& host_path) {
  ContentIndex* content = index();
  if (content == nullptr) return {};
  AreaListings listed(work_.areas, &work_.open_list, area);
  std::string why;
  // The new file is recorded in the index, so the next import finds it.
  const std::vector<Duplicate> found =
      duplicates_of(*content, host_path, listed, why, area + 1, dos_path);
  // A problem does not end the check: duplicates that were found all the same still count.
  if (!why.empty()) index_problem("The content index cannot answer", why);
  if (found.empty()) return {};
  const std::string text = duplicate_log_text(found);
  report_error(dos_path, text, true);
  if (!settings_.skip_duplicates || !any_listed(found)) return {};
  for (const Duplicate& d : found) {
    if (d.listed) return "same content as area " + std::to_string(d.file.area) + ", " + d.file.name;
  }
  return {};
}

std::string ImportChecks::check(int area, const std::string& dos_path,
                                const std::string& host_path) {
  // Duplicates come first, so a file refused here never reaches the upload test.
  if (std::string why = duplicate_check(area, dos_path, host_path); !why.empty()) return why;
  if (settings_.test_uploads.empty()) return {};
  // Results are kept by host path: a file offered to a second area is not tested again. It gets
  // the same answer, but a refusal is reported only the first time.
  auto it = tested_.find(host_path);
  const bool first_time = it == tested_.end();
  if (first_time)
    it = tested_
             .emplace(host_path,
                      run_upload_test(settings_.test_uploads, host_path, settings_.upload_limit_ms))
             .first;
  const UploadTestResult& result = it->second;
  if (result.kind == UploadTestResult::passed) return {};
  const std::string reason = result.reason();
  if (first_time) {
    // A test that cannot even start tests nothing: the area's work is not
    // done, and the run says so in its exit code.
    if (result.kind == UploadTestResult::not_started)
      reporter_.error(dos_path, "Not added: " + reason);
    else
      report_error(dos_path, "Not added: " + reason, true);
  }
  return reason;
}

OfferNotes::OfferNotes(const OpenList& open_list, const AreaTable& areas, int area)
    : open_list_(open_list), areas_(areas), area_(area) {
  const std::string path = index_path();
  struct stat st {};
  // With nothing at the index path, index_ stays null without any message, and notes() then gives
  // an empty callback.
  if (::lstat(path.c_str(), &st) != 0) return;
  std::string why;
  bool busy = false;
  index_ = ContentIndex::open(path, why, &busy);
  if (!index_) report_error(busy ? INDEX_IN_USE : "The content index cannot be opened", why, false);
}

OfferNotes::~OfferNotes() = default;

// Unlike duplicate_check, the lookup passes no area or DOS path for the new file. A failed lookup
// is reported once, though the callback may run for many files.
NewFileNotes OfferNotes::notes() {
  if (!index_) return {};
  return [this](const std::string&, const std::string& host_path) {
    AreaListings listed(areas_, &open_list_, area_);
    std::string why;
    const std::vector<Duplicate> found = duplicates_of(*index_, host_path, listed, why);
    if (!why.empty() && !problem_shown_) {
      problem_shown_ = true;
      report_error("The content index cannot answer", why, false);
    }
    return duplicate_lines(found, MOST_NOTE_LINES);
  };
}

}  // namespace koram
