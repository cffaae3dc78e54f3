#include "frame/check.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "areas/area_table.h"
#include "content_index/content_index.h"
#include "dialog/report.h"
#include "export/json_list.h"
#include "file_list/file_list.h"
#include "file_list/list_check.h"
#include "frame/index_commands.h"
#include "frame/startup.h"

namespace koram {

namespace {

int kind_rank(std::string_view kind) {
  constexpr std::string_view order[] = {CHECK_MISSING, CHECK_SIZE, CHECK_UNREADABLE, CHECK_UNLISTED,
                                        CHECK_DUPLICATE};
  for (int i = 0; i < 5; ++i)
    if (order[i] == kind) return i;
  return 5;
}

// A JSON string of CP437 bytes, written as the JSON list for callers writes
// its texts.
std::string json_string(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

// Checks one area's list against the disk; false when its list could not be
// read (reported).
bool check_area(Workspace& work, int index, Reporter& reporter, std::vector<CheckProblem>& problems,
                std::vector<DiskFile>& seen) {
  const AreaTable& areas = work.areas;
  FileList& list = work.open_list.list;
  const int number = index + 1;
  reporter.line("   Checking area " + std::to_string(number) + "\n");
  const ListOutcome loaded = load_file_list(list, areas, index, reporter);
  if (!loaded) {
    loaded.reported(reporter);
    return false;
  }
  check_list_against_disk(list, areas, index, problems, &seen);
  list.clear();
  return true;
}

// Whether the area belongs to the run's areas: CD-ROM areas only when asked
// for.
bool area_wanted(const AreaTable& areas, const RunOptions& run, int number) {
  return number >= 1 && number <= areas.count() &&
         (run.cdrom || areas.at(number - 1).kind != AREA_CDROM);
}

// The files of the checked areas that have a copy in another area: files
// of one size and content (the index gives them side by side), each file
// once however many names lead to it. Empty files are alike without being
// copies of each other.
void add_duplicates(std::vector<IndexedFile> indexed, const AreaTable& areas, const RunOptions& run,
                    const std::set<int>& checked, std::vector<CheckProblem>& problems) {
  auto wanted = [&](const IndexedFile& f) { return f.size > 0 && area_wanted(areas, run, f.area); };
  std::vector<const IndexedFile*> group;
  auto report_group = [&] {
    std::sort(group.begin(), group.end(), [](const IndexedFile* x, const IndexedFile* y) {
      return std::tie(x->area, x->name, x->dos_path) < std::tie(y->area, y->name, y->dos_path);
    });
    // One file under two names (a hard link) is no copy.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::erase_if(group, [&](const IndexedFile* f) {
      return !seen.insert({f->device, f->inode}).second;
    });
    for (const IndexedFile* f : group) {
      if (checked.count(f->area) == 0) continue;
      const IndexedFile* first_other = nullptr;
      std::size_t others = 0;
      for (const IndexedFile* o : group) {
        if (o->area == f->area) continue;
        if (first_other == nullptr) first_other = o;
        ++others;
      }
      if (first_other == nullptr) continue;
      std::string detail =
          "same content as area " + std::to_string(first_other->area) + " " + first_other->name;
      if (others > 1) detail += " and " + std::to_string(others - 1) + " more";
      problems.push_back(CheckProblem{f->area, std::string(CHECK_DUPLICATE), f->name, detail});
    }
  };
  for (std::size_t i = 0; i < indexed.size();) {
    std::size_t j = i + 1;
    while (j < indexed.size() && indexed[j].size == indexed[i].size &&
           indexed[j].sha256 == indexed[i].sha256)
      ++j;
    if (j - i > 1) {
      group.clear();
      for (std::size_t k = i; k < j; ++k)
        if (wanted(indexed[k])) group.push_back(&indexed[k]);
      if (group.size() > 1) report_group();
    }
    i = j;
  }
}

// The files the content index holds, when it is known to be up to date: the
// check has read the directories of every area of the run and found exactly
// the files (device, inode, size, time) the index holds for them. Then the
// update, which would look at every file once more, is not needed.
bool current_index_files(const AreaTable& areas, const RunOptions& run,
                         const std::set<int>& checked, std::vector<DiskFile>& seen,
                         std::vector<IndexedFile>& files) {
  for (int n = 1; n <= areas.count(); ++n)
    if (area_wanted(areas, run, n) && checked.count(n) == 0) return false;
  std::string why;
  const std::unique_ptr<ContentIndex> index = ContentIndex::open(index_path(), why);
  if (!index) return false;
  files = index->files();
  std::vector<DiskFile> indexed;
  indexed.reserve(files.size());
  for (const IndexedFile& f : files) {
    if (area_wanted(areas, run, f.area))
      indexed.push_back(DiskFile{f.device, f.inode, f.size, f.mtime_ns});
  }
  auto as_set = [](std::vector<DiskFile>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  as_set(indexed);
  as_set(seen);
  return indexed == seen;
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
  std::vector<DiskFile> seen;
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
    const bool done = check_area(work, n - 1, reporter, problems, seen);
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
    std::vector<IndexedFile> files;
    if (!current_index_files(areas, run, checked, seen, files)) {
      const std::unique_ptr<ContentIndex> index = updated_index(areas, run, reporter);
      if (index) {
        files = index->files();
      } else {
        index_done = false;
      }
    }
    if (index_done) add_duplicates(std::move(files), areas, run, checked, problems);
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
