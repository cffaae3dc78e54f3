#include "frame/index_commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>

#include "content_index/content_index.h"
#include "content_index/duplicates.h"
#include "frame/startup.h"
#include "platform/files/dos_path.h"

namespace koram {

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
  std::vector<int> wanted;
  for (int a = 0; a < areas.count(); ++a)
    if (run.cdrom || areas.at(a).kind != AREA_CDROM) wanted.push_back(a + 1);
  // The areas' own lists are no files of the areas, and every area has one
  // of the same name.
  std::set<std::pair<std::uint64_t, std::uint64_t>> lists;
  for (int a = 0; a < areas.count(); ++a) {
    struct stat st {};
    int err = 0;
    if (stat_path(areas.at(a).list_file, st, err))
      lists.insert({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  }
  std::vector<IndexedFile> files;
  for (IndexedFile& f : index->duplicate_candidates(wanted))
    if (!lists.count({f.device, f.inode})) files.push_back(std::move(f));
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
