// libFuzzer target for the readers of the BBS's area files: the same bytes are
// read as KONODE.DAT, as KOFAREA.DAT records and as an external-area file, and
// the areas found are stored in an area table until it reaches a limit.
// Every text that comes out must respect its field's bounds and read back
// from the table exactly as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "areas/area_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool clean(const std::string& text) { return text.find('\0') == std::string::npos; }

void store(koram::PackedAreas& table, std::vector<koram::area_entry>& stored, bool& full,
           const std::string& description, const std::string& path, const std::string& list_file,
           std::uint8_t kind) {
  if (full) return;
  const koram::PackedAreas::Limit limit = table.add(description, path, list_file, kind);
  if (limit != koram::PackedAreas::Limit::ok) {
    full = true;
    check(table.description_bytes() > koram::AREA_BLOCK_LIMIT ||
          table.path_bytes() > koram::AREA_BLOCK_LIMIT ||
          table.list_file_bytes() > koram::AREA_BLOCK_LIMIT || table.count() > koram::AREA_MAX);
    // Nothing is stored past a limit.
    const int count = table.count();
    check(table.add("x", "x", "x", 0) == limit && table.count() == count);
  }
  stored.push_back(koram::area_entry{description, path, list_file, kind});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  const std::string cdrom_dir = koram::decode_node_cdrom_dir(bytes);
  check(cdrom_dir.size() <= 39 && clean(cdrom_dir));

  koram::PackedAreas table;
  bool full = false;
  // The expected texts; a deque keeps them in place while it grows.
  std::deque<std::string> texts;
  std::vector<koram::area_entry> stored;

  const std::size_t records = size / koram::AREA_RECORD_SIZE;
  for (std::size_t i = 0; i < records; ++i) {
    const koram::area_record_fields f =
        koram::decode_area_record(koram::area_record_span(bytes, i));
    check(f.description.size() <= 39 && clean(f.description));
    check(!f.download_path.empty() && f.download_path.size() <= 60 &&
          f.download_path.back() == '\\' && clean(f.download_path));
    check(f.cdrom == bytes[i * koram::AREA_RECORD_SIZE + koram::AREA_CDROM_FLAG]);
    texts.push_back(f.description);
    const std::string& d = texts.back();
    texts.push_back(f.download_path);
    const std::string& p = texts.back();
    texts.push_back(koram::area_list_file_name(f, cdrom_dir, static_cast<int>(i) + 1));
    store(table, stored, full, d, p, texts.back(), f.cdrom);
  }

  koram::decode_external_areas(bytes, [&](koram::external_area&& a) {
    check(!a.description.empty() && a.description.size() <= koram::EXTERNAL_LINE_READ &&
          a.description.back() != ' ' && clean(a.description));
    check(a.description.find('\n') == std::string::npos);
    check(!a.path.empty() && a.path.back() == '\\' && clean(a.path));
    check(a.path.size() <= koram::EXTERNAL_LINE_READ + 1 &&
          a.list_file.size() <= koram::EXTERNAL_LINE_READ && clean(a.list_file));
    for (char c : a.path + a.list_file) check(!(c >= 'a' && c <= 'z') && c != '\n');
    texts.push_back(std::move(a.description));
    const std::string& d = texts.back();
    texts.push_back(std::move(a.path));
    const std::string& p = texts.back();
    texts.push_back(std::move(a.list_file));
    store(table, stored, full, d, p, texts.back(), koram::AREA_EXTERNAL);
    return !full;
  });

  check(static_cast<std::size_t>(table.count()) == stored.size());
  for (int i = 0; i < table.count(); ++i) {
    const koram::area_entry got = table.at(i);
    const koram::area_entry& want = stored[static_cast<std::size_t>(i)];
    check(got.description == want.description && got.path == want.path &&
          got.list_file == want.list_file && got.kind == want.kind);
  }
  return 0;
}
