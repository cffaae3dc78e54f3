#include "areas/area_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "dialog/messages.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"

namespace koram {

namespace {

constexpr int EXIT_LIMIT = 1;
constexpr int EXIT_NO_MEMORY_ENTRIES = 13;
constexpr int EXIT_NO_MEMORY_POOL = 14;
constexpr int EXIT_KOFAREA_IN_USE = 21;
constexpr int EXIT_KOFAREA_FAILED = 22;
constexpr int EXIT_KONODE_IN_USE = 23;
constexpr int EXIT_KONODE_FAILED = 24;

// Every group of an external file longer than this would have passed the
// area limit long before: 9042 groups of three reads of at most 81 bytes.
constexpr std::size_t EXTERNAL_READ_LIMIT = 4u << 20;

// Opens a BBS file for reading while denying other writers, waiting while
// another program holds it. Answers 0, or the exit code of the failure, which
// has been reported unless the sysop broke off the wait. A file the user may
// not read is such a failure, never a wait.
int open_bbs_file(DosFile& f, const std::string& path, int in_use_code, int failed_code,
                  bool log_errors) {
  if (open_waiting(f, path, Access::read, Share::deny_write, "read")) return 0;
  if (f.in_use()) return in_use_code;
  report_error(path, error_text(f.error()), log_errors);
  return failed_code;
}

int fail(std::string_view first, std::string_view second, int code, bool log_errors) {
  report_error(first, second, log_errors);
  return code;
}

// Reports a passed limit; the open files are closed first.
int limit_passed(PackedAreas::Limit limit, DosFile& kofarea, bool log_errors) {
  kofarea.close();
  if (limit == PackedAreas::Limit::too_many_areas) {
    return fail("Unable to load program", "Too many areas", EXIT_LIMIT, log_errors);
  }
  return fail("Unable to load KOFILES.BBS", "It's too big", EXIT_LIMIT, log_errors);
}

std::size_t capped(std::size_t bytes) { return std::min(bytes, AREA_BLOCK_CAP); }

// KONODE.DAT in bbs_dir: the directory of the CD-ROM areas' lists into dir.
// Answers 0, or the exit code of the failure.
int read_cdrom_list_dir(const std::string& bbs_dir, bool log_errors, std::string& dir) {
  const std::string node_path = bbs_dir + "konode.dat";
  DosFile node;
  if (const int code =
          open_bbs_file(node, node_path, EXIT_KONODE_IN_USE, EXIT_KONODE_FAILED, log_errors)) {
    return code;
  }
  std::vector<std::uint8_t> head(NODE_CDROM_DIR + NODE_CDROM_DIR_WIDTH);
  const long got = node.read(head.data(), head.size());
  if (got < 0) {
    const int err = node.error();
    node.close();
    return fail(node_path, error_text(err), EXIT_KONODE_FAILED, log_errors);
  }
  head.resize(static_cast<std::size_t>(got));
  dir = decode_node_cdrom_dir(head);
  return 0;
}

// The external-area file: its length and as much of it as is read.
struct ExternalFile {
  std::vector<std::uint8_t> bytes;
  std::size_t length = 0;
};

// A missing or unreadable file means no external areas.
ExternalFile read_external_file(const std::string& name) {
  ExternalFile external;
  DosFile ext;
  if (ext.open(name, Access::read, Share::deny_none)) {
    const std::int64_t size = ext.size();
    if (size > 0) {
      external.length = static_cast<std::size_t>(size);
      external.bytes.resize(std::min(external.length, EXTERNAL_READ_LIMIT));
      const long got = ext.read(external.bytes.data(), external.bytes.size());
      external.bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    }
  }
  return external;
}

// One reservation or shrink of the table being built. When memory runs out
// the area file is closed and message reported. Answers 0, or code.
int memory_step(const std::function<void()>& step, const char* message, int code, DosFile& kofarea,
                bool log_errors) {
  try {
    step();
    return 0;
  } catch (const std::bad_alloc&) {
    kofarea.close();
    return fail(message, "", code, log_errors);
  }
}

// Room for the areas of KOFAREA.DAT's records and of an external-area file
// of external_length bytes, taken before any is read. Answers 0, or the exit
// code of the failure.
int reserve_room(PackedAreas& building, std::size_t records, std::size_t external_length,
                 DosFile& kofarea, bool log_errors) {
  const auto step = [&](const std::function<void()>& run, const char* message, int code) {
    return memory_step(run, message, code, kofarea, log_errors);
  };
  const std::size_t e = external_length;
  if (const int code =
          step([&] { building.reserve_entries(capped(AREA_ENTRY_BYTES * records + e + 210)); },
               "Not enough memory for area", EXIT_NO_MEMORY_ENTRIES)) {
    return code;
  }
  if (const int code = step([&] { building.reserve_descriptions(capped(41 * records + e)); },
                            "Not enough memory for FILE DESCRIPTIONS", EXIT_NO_MEMORY_POOL)) {
    return code;
  }
  if (const int code = step([&] { building.reserve_paths(capped(61 * records + e)); },
                            "Not enough memory for FILE PATHS", EXIT_NO_MEMORY_POOL)) {
    return code;
  }
  return step([&] { building.reserve_list_files(capped(74 * records + e)); },
              "Not enough memory for LIST FILES", EXIT_NO_MEMORY_POOL);
}

// The areas of KOFAREA.DAT's records; a trailing fragment shorter than a
// record is ignored. Answers 0, or the exit code of the failure.
int read_area_records(DosFile& kofarea, const std::string& area_path,
                      const std::string& cdrom_list_dir, PackedAreas& building, bool log_errors) {
  std::array<std::uint8_t, AREA_RECORD_SIZE> record{};
  for (;;) {
    const long got = kofarea.read(record.data(), record.size());
    if (got < 0) {
      const int err = kofarea.error();
      kofarea.close();
      return fail(area_path, error_text(err), EXIT_KOFAREA_FAILED, log_errors);
    }
    if (static_cast<std::size_t>(got) < AREA_RECORD_SIZE) return 0;
    const area_record_fields fields = decode_area_record(record);
    const std::string list_file = area_list_file_name(fields, cdrom_list_dir, building.count() + 1);
    const PackedAreas::Limit limit =
        building.add(fields.description, fields.download_path, list_file, fields.cdrom);
    if (limit != PackedAreas::Limit::ok) return limit_passed(limit, kofarea, log_errors);
  }
}

// The areas of the external-area file, behind those of KOFAREA.DAT. Answers
// 0, or the exit code of a passed limit.
int add_external_areas(const std::vector<std::uint8_t>& external, PackedAreas& building,
                       DosFile& kofarea, bool log_errors) {
  int failure = 0;
  decode_external_areas(external, [&](external_area&& area) {
    const PackedAreas::Limit limit =
        building.add(area.description, area.path, area.list_file, AREA_EXTERNAL);
    if (limit == PackedAreas::Limit::ok) return true;
    failure = limit_passed(limit, kofarea, log_errors);
    return false;
  });
  return failure;
}

// Gives back the room the finished table does not use. Answers 0, or the
// exit code of the failure.
int shrink_to_fit(PackedAreas& building, DosFile& kofarea, bool log_errors) {
  const auto step = [&](const std::function<void()>& run, const char* message) {
    return memory_step(run, message, EXIT_NO_MEMORY_POOL, kofarea, log_errors);
  };
  if (const int code =
          step([&] { building.shrink_entries(); }, "Not enough memory for AREA reduce")) {
    return code;
  }
  if (const int code = step([&] { building.shrink_descriptions(); },
                            "Not enough memory for FILE DESCRIPTION reduce")) {
    return code;
  }
  if (const int code =
          step([&] { building.shrink_paths(); }, "Not enough memory for FILE PATH reduce")) {
    return code;
  }
  return step([&] { building.shrink_list_files(); }, "Not enough memory for LIST FILES reduce");
}

}  // namespace

AreaTable::AreaTable(std::span<const area_entry> areas, BbsLocation where)
    : location(std::move(where)) {
  for (const area_entry& a : areas) packed_.add(a.description, a.path, a.list_file, a.kind);
  view = fresh_list_view(count() - 1);
}

int AreaTable::load(bool log_errors) {
  free();

  std::string cdrom_list_dir;
  if (const int code = read_cdrom_list_dir(location.bbs_dir, log_errors, cdrom_list_dir)) {
    return code;
  }

  // KOFAREA.DAT is held, denying other writers, until all areas are read.
  const std::string area_path = location.bbs_dir + "kofarea.dat";
  DosFile kofarea;
  if (const int code =
          open_bbs_file(kofarea, area_path, EXIT_KOFAREA_IN_USE, EXIT_KOFAREA_FAILED, log_errors)) {
    return code;
  }
  const ExternalFile external = read_external_file(location.external_area_file);
  const std::int64_t kofarea_size = kofarea.size();
  const std::size_t records =
      kofarea_size > 0 ? static_cast<std::size_t>(kofarea_size) / AREA_RECORD_SIZE : 0;

  PackedAreas building;
  if (const int code = reserve_room(building, records, external.length, kofarea, log_errors)) {
    return code;
  }
  if (const int code =
          read_area_records(kofarea, area_path, cdrom_list_dir, building, log_errors)) {
    return code;
  }
  if (const int code = add_external_areas(external.bytes, building, kofarea, log_errors)) {
    return code;
  }
  kofarea.close();
  if (const int code = shrink_to_fit(building, kofarea, log_errors)) return code;

  packed_ = std::move(building);
  view = fresh_list_view(count() - 1);
  return 0;
}

void AreaTable::free() {
  packed_.clear();
  view = list_view{};
}

}  // namespace koram
