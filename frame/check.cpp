#include "frame/check.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "content_index/content_index.h"
#include "content_index/duplicates.h"
#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/list_check.h"
#include "frame/index_commands.h"
#include "frame/startup.h"
#include "platform/terminal/cp437.h"

namespace koram {

namespace {

int kind_rank(std::string_view kind) {
  constexpr std::string_view order[] = {CHECK_MISSING, CHECK_SIZE, CHECK_UNREADABLE, CHECK_UNLISTED,
                                        CHECK_DUPLICATE};
  for (int i = 0; i < 5; ++i)
    if (order[i] == kind) return i;
  return 5;
}

// A JSON string of CP437 bytes.
std::string json_string(std::string_view bytes) {
  const std::string utf8 = cp437_to_utf8(bytes);
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Checks one area's list against the disk; false when its list could not be
// read (reported).
bool check_area(Workspace& work, int index, Reporter& reporter,
                std::vector<CheckProblem>& problems) {
  const AreaTable& areas = work.areas;
  FileList& list = work.open_list.list;
  const int number = index + 1;
  reporter.line("   Checking area " + std::to_string(number) + "\n");
  const ListOutcome loaded = load_file_list(list, areas, index, reporter);
  if (!loaded) {
    loaded.reported(reporter);
    return false;
  }
  check_list_against_disk(list, areas, index, problems);
  list.clear();
  return true;
}

// The files of the checked areas that have a copy in another area: files
// of one size and content, each file once however many names lead to it.
// Empty files are alike without being copies of each other.
void add_duplicates(const std::vector<IndexedFile>& indexed, const AreaTable& areas,
                    const RunOptions& run, const std::set<int>& checked,
                    std::vector<CheckProblem>& problems) {
  std::vector<IndexedFile> files;
  for (const IndexedFile& f : indexed) {
    if (f.size == 0 || f.area < 1 || f.area > areas.count()) continue;
    if (!run.cdrom && areas.at(f.area - 1).kind == AREA_CDROM) continue;
    files.push_back(f);
  }
  const DuplicateReport report = find_duplicates(files, ListedNames{});
  for (const DuplicateGroup& group : report.groups) {
    for (const DuplicateFile& f : group.files) {
      if (checked.count(f.area) == 0) continue;
      const DuplicateFile* first_other = nullptr;
      std::size_t others = 0;
      for (const DuplicateFile& o : group.files) {
        if (o.area == f.area) continue;
        if (first_other == nullptr) first_other = &o;
        ++others;
      }
      if (first_other == nullptr) continue;
      std::string detail =
          "same content as area " + std::to_string(first_other->area) + " " + first_other->name;
      if (others > 1) detail += " and " + std::to_string(others - 1) + " more";
      problems.push_back(CheckProblem{f.area, std::string(CHECK_DUPLICATE), f.name, detail});
    }
  }
}

}  // namespace

void sort_problems(std::vector<CheckProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const CheckProblem& a, const CheckProblem& b) {
                     if (a.area != b.area) return a.area < b.area;
                     const int ra = kind_rank(a.kind), rb = kind_rank(b.kind);
                     if (ra != rb) return ra < rb;
                     if (a.name != b.name) return a.name < b.name;
                     return a.detail < b.detail;
                   });
}

std::string problem_line(const CheckProblem& p) {
  return std::to_string(p.area) + "\t" + p.kind + "\t" + p.name + "\t" + p.detail + "\n";
}

std::string problems_json(const std::vector<CheckProblem>& problems) {
  if (problems.empty()) return "{\"problems\": []}\n";
  std::string out = "{\"problems\": [\n";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const CheckProblem& p = problems[i];
    out += "  {\"area\": " + std::to_string(p.area) + ", \"kind\": " + json_string(p.kind) +
           ", \"name\": " + json_string(p.name) + ", \"detail\": " + json_string(p.detail) + "}";
    out += i + 1 < problems.size() ? ",\n" : "\n";
  }
  out += "]}\n";
  return out;
}

int run_check(Workspace& work, const RunOptions& run, BatchReporter& reporter) {
  AreaTable& areas = work.areas;
  if (const int code = load_area_table(areas, true)) return code;
  const int count = areas.count();
  std::vector<int> numbers = run.areas;
  const bool named = !numbers.empty();
  if (!named) {
    for (int n = 1; n <= count; ++n) numbers.push_back(n);
  }

  std::vector<CheckProblem> problems;
  std::set<int> checked;
  for (const int n : numbers) {
    if (n > count) {
      const std::string why = std::to_string(count) + (count == 1 ? " area" : " areas");
      log_error("Area " + std::to_string(n) + " does not exist", why);
      reporter.not_done("Area " + std::to_string(n) + " does not exist: " + why + "\n");
      reporter.area_not_done(n);
      continue;
    }
    const area_entry area = areas.at(n - 1);
    if (area.kind == AREA_CDROM && !run.cdrom) {
      if (named) {
        reporter.not_done("Area " + std::to_string(n) +
                          " is a CD-ROM area; passed over (--cdrom checks it)\n");
      }
      continue;
    }
    reporter.area_begins(n, area.list_file);
    const bool done = check_area(work, n - 1, reporter, problems);
    reporter.area_ends();
    if (done) {
      checked.insert(n);
    } else {
      reporter.area_not_done(n);
    }
  }

  // Copies across the areas, from the content index brought up to date.
  bool index_done = true;
  if (!checked.empty()) {
    const std::unique_ptr<ContentIndex> index = updated_index(areas, run, reporter);
    if (index) {
      add_duplicates(index->files(), areas, run, checked, problems);
    } else {
      index_done = false;
    }
  }

  sort_problems(problems);
  if (run.json) {
    const std::string doc = problems_json(problems);
    std::fwrite(doc.data(), 1, doc.size(), stdout);
    std::fflush(stdout);
  } else {
    for (const CheckProblem& p : problems) reporter.line(problem_line(p));
  }
  const std::size_t found = problems.size();
  reporter.line(found == 0 ? std::string("   No problems found\n")
                           : "   " + std::to_string(found) +
                                 (found == 1 ? " problem found\n" : " problems found\n"));
  if (found > 0) reporter.problems_found();
  areas.free();
  // The copies could not be looked for: the check is not complete.
  return index_done ? 0 : EXIT_AREAS_NOT_DONE;
}

}  // namespace koram
