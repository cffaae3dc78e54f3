/*
 * Turns the indexed files into a report of duplicates and writes it as JSON or text.
 * read_listed_names gathers the names in the areas' lists, and find_duplicates groups the files by
 * content and by name, using those names only to mark each duplicate as listed or not. The two
 * writers take the finished report and keep its order, so all sorting is done in find_duplicates.
 */
#include "content_index/duplicates.h"

#include <algorithm>
#include <tuple>

#include "file_list/file_list.h"
#include "file_list/list_text.h"
#include "platform/files/text.h"
#include "platform/terminal/cp437.h"

namespace koram {

namespace {

// Hands everything on but the progress of loading, so reading the lists
// adds no lines to the run's account.
class WithoutProgress final : public Reporter {
 public:
  explicit WithoutProgress(Reporter& to) : to_(to) {}
  bool attended() const override { return to_.attended(); }
  void error(std::string_view first, std::string_view second) override { to_.error(first, second); }
  void remark(std::string_view first, std::string_view second) override {
    to_.remark(first, second);
  }
  void list_in_use(std::string_view path) override { to_.list_in_use(path); }
  void list_missing(std::string_view path, std::string_view why) override {
    to_.list_missing(path, why);
  }
  std::unique_ptr<ProgressNotice> progress(std::string_view, int, std::string_view) override {
    return nullptr;
  }
  void line(std::string_view) override {}
  std::unique_ptr<ProgressNotice> area_status(int) override { return nullptr; }
  void area_begins(int area_number, std::string_view list_path) override {
    to_.area_begins(area_number, list_path);
  }
  void area_ends() override { to_.area_ends(); }
  void not_done(std::string_view text) override { to_.not_done(text); }

 private:
  Reporter& to_;
};

// Changes only the letters a to z; bytes of other character sets stay as they are, whatever the
// locale. Both the grouping by name and the look-up in the lists go through it.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Steps from lead byte to lead byte, taking the number of continuation bytes from the lead. The
// leads 0xc0, 0xc1 and those from 0xf5 up are refused, as is a stray continuation byte: a lone
// 0x82 fails, while 0xc3 0xa9 passes as one character.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t more = 0;
    if (c < 0x80)
      more = 0;
    else if (c >= 0xc2 && c < 0xe0)
      more = 1;
    else if (c >= 0xe0 && c < 0xf0)
      more = 2;
    else if (c >= 0xf0 && c < 0xf5)
      more = 3;
    else
      return false;
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + more >= s.size()) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// A JSON string: names and paths that are UTF-8 are kept, others are read
// as the BBS's CP437.
std::string json_string(std::string_view s) {
  return json_quoted(valid_utf8(s) ? std::string(s) : cp437_to_utf8(s));
}

}  // namespace

ListedNames read_listed_names(const AreaTable& areas, const std::set<int>& area_numbers,
                              Reporter& reporter) {
  ListedNames out;
  WithoutProgress quiet(reporter);
  for (const int number : area_numbers) {
    if (number < 1 || number > areas.count()) continue;
    // Makes the area's entry before its list is loaded, so an area whose list fails to load is
    // present with an empty set. Numbers outside the table get no entry.
    std::set<std::string>& names = out[number];
    FileList list;
    // Areas are numbered from 1 here, but the loader counts from 0.
    const ListOutcome outcome = load_file_list(list, areas, number - 1, quiet);
    if (!outcome) {
      // A missing list is no fault: the area simply lists nothing.
      if (outcome.kind != ListOutcome::missing) outcome.reported(quiet);
      continue;
    }
    for (const file_entry& e : list.entries) names.insert(listed_name_key(e.lines[0]));
  }
  return out;
}

// Files every entry under its content and under its name in one pass, then keeps the groups that
// matter. The groups hold pointers into files, which stays unchanged throughout; the report gets
// copies and does not depend on it afterwards.
DuplicateReport find_duplicates(const std::vector<IndexedFile>& files, const ListedNames& listed) {
  DuplicateReport report;
  auto is_listed = [&listed](const IndexedFile& f) {
    // An area missing from listed is not an error: its files count as not listed.
    const auto a = listed.find(f.area);
    return a != listed.end() && a->second.count(upper(f.name)) > 0;
  };
  // The path decides last, so two files of one name in one area, from different directories, still
  // have a fixed order.
  auto by_area_name = [](const IndexedFile* x, const IndexedFile* y) {
    return std::tie(x->area, x->name, x->dos_path) < std::tie(y->area, y->name, y->dos_path);
  };

  // Groups of one size and SHA-256; each file once by device and inode.
  std::map<std::pair<std::uint64_t, std::string>, std::vector<const IndexedFile*>> by_content;
  std::map<std::string, std::vector<const IndexedFile*>> by_name;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const IndexedFile& f : files) {
    // A file with several names has one device and inode. Only its first entry counts, so the
    // order of files decides which name is reported.
    if (!seen.insert({f.device, f.inode}).second) continue;
    by_content[{f.size, f.sha256}].push_back(&f);
    by_name[upper(f.name)].push_back(&f);
  }
  for (auto& [key, group] : by_content) {
    // A group that passes has at least two files, so the count less one in wasted() cannot fall
    // below 1.
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end(), by_area_name);
    DuplicateGroup g;
    g.size = key.first;
    g.sha256 = key.second;
    for (const IndexedFile* f : group)
      g.files.push_back(DuplicateFile{f->area, f->name, f->dos_path, is_listed(*f)});
    report.groups.push_back(std::move(g));
  }
  // On equal waste the larger files come first: two files of 200 bytes and three of 100 both waste
  // 200, and the pair leads. Groups equal in both keep the map's order, by SHA-256.
  std::stable_sort(report.groups.begin(), report.groups.end(),
                   [](const DuplicateGroup& x, const DuplicateGroup& y) {
                     if (x.wasted() != y.wasted()) return x.wasted() > y.wasted();
                     return x.size > y.size;
                   });

  for (auto& [name, group] : by_name) {
    std::set<int> areas;
    std::set<std::pair<std::uint64_t, std::string>> contents;
    for (const IndexedFile* f : group) {
      areas.insert(f->area);
      contents.insert({f->size, f->sha256});
    }
    // Both conditions are needed. Two different files of one name within one area fail the first,
    // and the same content in two areas fails the second, being a duplicate already reported
    // above. A name that passes is shown with all its files.
    if (areas.size() < 2 || contents.size() < 2) continue;
    std::sort(group.begin(), group.end(), by_area_name);
    SameName s;
    s.name = name;
    for (const IndexedFile* f : group)
      s.files.push_back(SameNameFile{f->area, f->dos_path, f->size, f->sha256});
    report.same_name.push_back(std::move(s));
  }
  return report;
}

// Each comma is written before an element other than the first, so none trails. An empty report
// gives {"groups": [], "same_name": []} and a newline.
std::string duplicates_json(const DuplicateReport& report) {
  std::string out = "{\"groups\": [";
  for (std::size_t g = 0; g < report.groups.size(); ++g) {
    const DuplicateGroup& group = report.groups[g];
    if (g > 0) out += ", ";
    out += "{\"size\": " + std::to_string(group.size) +
           ", \"sha256\": " + json_string(group.sha256) + ", \"files\": [";
    for (std::size_t i = 0; i < group.files.size(); ++i) {
      const DuplicateFile& f = group.files[i];
      if (i > 0) out += ", ";
      out += "{\"area\": " + std::to_string(f.area) + ", \"name\": " + json_string(f.name) +
             ", \"path\": " + json_string(f.dos_path) +
             ", \"listed\": " + (f.listed ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "], \"same_name\": [";
  for (std::size_t n = 0; n < report.same_name.size(); ++n) {
    const SameName& same = report.same_name[n];
    if (n > 0) out += ", ";
    out += "{\"name\": " + json_string(same.name) + ", \"files\": [";
    for (std::size_t i = 0; i < same.files.size(); ++i) {
      const SameNameFile& f = same.files[i];
      if (i > 0) out += ", ";
      out += "{\"area\": " + std::to_string(f.area) + ", \"path\": " + json_string(f.dos_path) +
             ", \"size\": " + std::to_string(f.size) + ", \"sha256\": " + json_string(f.sha256) +
             "}";
    }
    out += "]}";
  }
  return out + "]}\n";
}

// Writes both sections even when they are empty, each then with a sentence saying so. Groups show
// the whole SHA-256, while the files under a shared name show its first 16 digits.
std::string duplicates_text(const DuplicateReport& report) {
  std::uint64_t wasted = 0;
  for (const DuplicateGroup& g : report.groups) wasted += g.wasted();
  std::string out;
  if (report.groups.empty()) {
    out += "No files with the same content.\n";
  } else {
    out += "Files with the same content: " + thousands(report.groups.size()) +
           (report.groups.size() == 1 ? " group, " : " groups, ") + thousands(wasted) +
           " bytes wasted\n";
    for (const DuplicateGroup& g : report.groups) {
      out += "\n" + thousands(g.size) + " bytes x " + std::to_string(g.files.size()) + ", " +
             thousands(g.wasted()) + " wasted, SHA-256 " + g.sha256 + "\n";
      for (const DuplicateFile& f : g.files)
        out += "  Area " + std::to_string(f.area) + "  " + f.dos_path +
               (f.listed ? "" : "  (not listed)") + "\n";
    }
  }
  if (report.same_name.empty()) {
    out += "\nNo name stands for different files in different areas.\n";
  } else {
    out += "\nNames in more than one area with different content: " +
           thousands(report.same_name.size()) + "\n";
    for (const SameName& s : report.same_name) {
      out += "\n" + s.name + "\n";
      for (const SameNameFile& f : s.files)
        out += "  Area " + std::to_string(f.area) + "  " + f.dos_path + "  " + thousands(f.size) +
               " bytes, SHA-256 " + f.sha256.substr(0, 16) + "...\n";
    }
  }
  return out;
}

}  // namespace koram
