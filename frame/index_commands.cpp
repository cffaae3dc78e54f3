#include "frame/index_commands.h"

#include <cstdio>
#include <set>
#include <string>

#include "content_index/content_index.h"
#include "content_index/duplicates.h"
#include "frame/startup.h"

namespace koram {

namespace {

// The index opened and brought up to date over the areas, or null when it
// cannot be; what kept it is on standard error (and in koram.err).
std::unique_ptr<ContentIndex> updated_index(const AreaTable& areas, const RunOptions& run,
                                            BatchReporter& reporter) {
  std::string why;
  bool busy = false;
  std::unique_ptr<ContentIndex> index = ContentIndex::open(index_path(), why, &busy);
  IndexCounts counts;
  if (index && index->update(areas, IndexOptions{run.cdrom}, counts, why, &busy)) {
    reporter.line(std::to_string(counts.seen) + " files seen, " + std::to_string(counts.read) +
                  " read, " + std::to_string(counts.bytes_read) + " bytes read\n");
    return index;
  }
  if (busy) {
    reporter.not_done(std::string(INDEX_IN_USE) + "\n");
  } else {
    log_error("Error updating the content index", why);
    reporter.not_done(why + "\n");
  }
  return nullptr;
}

}  // namespace

int run_index(Workspace& work, const RunOptions& run, BatchReporter& reporter) {
  if (const int code = load_area_table(work.areas, true)) return code;
  const bool done = updated_index(work.areas, run, reporter) != nullptr;
  work.areas.free();
  return done ? 0 : EXIT_AREAS_NOT_DONE;
}

int run_dupes(Workspace& work, const RunOptions& run, BatchReporter& reporter) {
  AreaTable& areas = work.areas;
  if (const int code = load_area_table(areas, true)) return code;
  std::unique_ptr<ContentIndex> index = updated_index(areas, run, reporter);
  if (!index) {
    areas.free();
    return EXIT_AREAS_NOT_DONE;
  }
  // The files of the areas of this run: CD-ROM areas only when asked for,
  // though the index may keep them from an earlier run.
  std::set<int> wanted;
  for (int a = 0; a < areas.count(); ++a)
    if (run.cdrom || areas.at(a).kind != AREA_CDROM) wanted.insert(a + 1);
  std::vector<IndexedFile> files;
  for (IndexedFile& f : index->files())
    if (wanted.count(f.area)) files.push_back(std::move(f));
  std::set<int> holding;
  for (const IndexedFile& f : files) holding.insert(f.area);
  const ListedNames listed = read_listed_names(areas, holding, reporter);
  const DuplicateReport report = find_duplicates(files, listed);
  const std::string text = run.json ? duplicates_json(report) : duplicates_text(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  areas.free();
  return 0;
}

}  // namespace koram
