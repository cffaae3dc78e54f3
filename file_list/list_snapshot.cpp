#include "file_list/list_snapshot.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/list_reader.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"

namespace koram {

namespace {

constexpr std::uint64_t K1 = 0x87C37B91114253D5ull;
constexpr std::uint64_t K2 = 0x4CF5AD432745937Full;
constexpr std::size_t READ_BLOCK = 64 * 1024;

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Each word goes through a step of its lane that is one to one in the word
// and in the lane's state, so two texts of the same length that differ in a
// single word never meet; the length is mixed in at the end.
std::uint64_t step(std::uint64_t lane, std::uint64_t word) {
  return std::rotl(lane ^ (word * K1), 31) * K2;
}

std::uint64_t finish_mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

// ----------------------------------------------------------------- fingerprint

void Fingerprint::mix_stripe(const char* p) {
  for (std::size_t i = 0; i < LANES; ++i) lanes_[i] = step(lanes_[i], load_word(p + 8 * i));
}

void Fingerprint::add(std::string_view bytes) {
  if (bytes.empty()) return;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  const std::size_t have = static_cast<std::size_t>(count_ % STRIPE);
  count_ += n;
  if (have != 0) {
    const std::size_t take = std::min(n, STRIPE - have);
    std::memcpy(pending_.data() + have, p, take);
    if (have + take < STRIPE) return;
    mix_stripe(pending_.data());
    p += take;
    n -= take;
  }
  for (; n >= STRIPE; p += STRIPE, n -= STRIPE) mix_stripe(p);
  std::memcpy(pending_.data(), p, n);
}

std::uint64_t Fingerprint::value() const {
  std::array<std::uint64_t, LANES> lanes = lanes_;
  const std::size_t have = static_cast<std::size_t>(count_ % STRIPE);
  if (have != 0) {
    // The bytes of the unfinished stripe, the last word padded with zeros.
    std::array<char, STRIPE> rest{};
    std::memcpy(rest.data(), pending_.data(), have);
    for (std::size_t i = 0; i * 8 < have; ++i)
      lanes[i] = step(lanes[i], load_word(rest.data() + 8 * i));
  }
  std::uint64_t h = count_;
  for (std::uint64_t lane : lanes) h = step(h, finish_mix(lane));
  return finish_mix(h);
}

// -------------------------------------------------------------------- snapshot

void SnapshotBuilder::add(std::string_view bytes) {
  if (bytes.empty()) return;
  all_.add(bytes.substr(0, bytes.size() - 1));
  before_last_ = all_;
  all_.add(bytes.substr(bytes.size() - 1));
  last_ = bytes.back();
  if (text_ended_) return;
  const void* end = std::memchr(bytes.data(), CTRL_Z, bytes.size());
  const std::size_t text =
      end == nullptr ? bytes.size()
                     : static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data());
  if (text > 0) last_text_ = bytes[text - 1];
  text_ended_ = end != nullptr;
}

ListSnapshot SnapshotBuilder::finish(const FileIdentity& file) const {
  ListSnapshot s;
  s.known = true;
  s.file = file;
  s.file.size = static_cast<std::int64_t>(all_.count());
  s.whole = all_.value();
  s.ends_in_ctrl_z = all_.count() > 0 && last_ == CTRL_Z;
  if (s.ends_in_ctrl_z) s.without_end_mark = before_last_.value();
  s.text_ended = text_ended_;
  s.open_line = last_text_ != '\n';
  return s;
}

bool finish_snapshot(DosFile& f, SnapshotBuilder& builder, ListSnapshot& out, int& err) {
  std::string block(READ_BLOCK, '\0');
  for (;;) {
    const long got = f.read(block.data(), block.size());
    if (got < 0) {
      err = f.error();
      return false;
    }
    if (got == 0) break;
    builder.add(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  FileIdentity id;
  if (!file_identity(f, id, err)) return false;
  out = builder.finish(id);
  return true;
}

// ---------------------------------------------------------------- the check

bool check_list_file(DosFile& f, const ListSnapshot& before, DiskCheck& out, int& err) {
  out = DiskCheck{};
  FileIdentity id;
  if (!file_identity(f, id, err)) return false;
  if (!f.seek(0)) {
    err = f.error();
    return false;
  }
  const std::uint64_t old_size = static_cast<std::uint64_t>(before.file.size);
  // The bytes appended begin after the old ones, or in place of a Ctrl-Z
  // that ended them: they are gathered from the earlier place on for as long
  // as the old bytes can still be the same.
  const bool short_form = before.ends_in_ctrl_z && old_size > 0;
  const std::uint64_t from = short_form ? old_size - 1 : old_size;
  bool short_same = false, whole_same = false, gathering = true;

  SnapshotBuilder now;
  // The fingerprints are looked at as the reading passes the old length less
  // one and the old length.
  auto at_place = [&] {
    const std::uint64_t pos = now.count();
    if (short_form && pos == old_size - 1) short_same = now.value() == before.without_end_mark;
    if (pos == old_size) {
      whole_same = now.value() == before.whole;
      gathering = whole_same || short_same;
    }
  };
  at_place();
  std::string block(READ_BLOCK, '\0');
  for (;;) {
    const long got = f.read(block.data(), block.size());
    if (got < 0) {
      err = f.error();
      return false;
    }
    if (got == 0) break;
    std::string_view bytes(block.data(), static_cast<std::size_t>(got));
    while (!bytes.empty()) {
      const std::uint64_t pos = now.count();
      std::uint64_t next = UINT64_MAX;
      if (short_form && pos < old_size - 1)
        next = old_size - 1;
      else if (pos < old_size)
        next = old_size;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), next - pos));
      if (gathering && pos + n > from) {
        const std::size_t skip = pos < from ? static_cast<std::size_t>(from - pos) : 0;
        out.appended.append(bytes.substr(skip, n - skip));
      }
      now.add(bytes.substr(0, n));
      bytes.remove_prefix(n);
      at_place();
    }
  }
  out.now = now.finish(id);

  const std::uint64_t size = now.count();
  if (!id.same_file(before.file)) {
    out.change = DiskChange::other;
  } else if (whole_same && size == old_size && id.mtime_ns == before.file.mtime_ns) {
    out.change = DiskChange::none;
  } else if (whole_same) {
    // The Ctrl-Z that ended the old bytes stays ahead of the appended ones.
    out.change = DiskChange::appended;
    out.appended.erase(0, static_cast<std::size_t>(old_size - from));
    out.behind_end_mark = before.text_ended;
  } else if (short_same && size >= from) {
    out.change = DiskChange::appended;
  } else {
    out.change = DiskChange::other;
  }
  if (out.change != DiskChange::appended) out.appended.clear();
  return true;
}

bool appended_entries(const ListSnapshot& before, std::string_view appended, bool behind_end_mark,
                      std::vector<file_entry>& out) {
  // A newline that only ends the old last line belongs to that line; without
  // it the bytes go on with that line, unless a Ctrl-Z lies between.
  if (before.open_line) {
    if (appended.starts_with("\r\n"))
      appended.remove_prefix(2);
    else if (appended.starts_with("\n"))
      appended.remove_prefix(1);
    else if (!behind_end_mark && !appended.empty())
      return false;
  }
  FileList added;
  const list_read_result r = read_file_list(appended, added);
  if (!r.ok || !added.header.lines.empty()) return false;
  if (!added.entries.empty() && !added.entries[0].lines.empty() &&
      added.entries[0].lines[0].starts_with(LINE_BREAK_MARK))
    return false;
  // Copies: the entries read here keep their lines in the blocks of `added`,
  // which go with it.
  out.assign(added.entries.begin(), added.entries.end());
  return true;
}

void merge_entries(FileList& list, std::vector<file_entry>&& added,
                   std::vector<std::string>& skipped) {
  BigVector<file_entry>& entries = list.entries;
  const std::size_t had = entries.size();
  std::unordered_set<std::string> names;
  std::vector<std::string> left_out;
  try {
    if (!added.empty()) {
      names.reserve(had + added.size());
      for (const file_entry& e : entries)
        if (!e.lines.empty()) names.insert(listed_name_key(e.lines[0]));
    }
    entries.reserve(had + added.size());
    for (file_entry& e : added) {
      const std::string_view first = e.lines.empty() ? std::string_view() : e.lines[0];
      // A later entry of a name the BBS wrote twice is left out the same way.
      if (!names.insert(listed_name_key(first)).second) {
        std::string line(first);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        left_out.push_back(std::move(line));
        continue;
      }
      entries.push_back(std::move(e));
    }
  } catch (...) {
    entries.resize(had);
    throw;
  }
  added.clear();
  for (std::string& line : left_out) skipped.push_back(std::move(line));
}

void log_skipped_entry(std::string_view path, std::string_view first_line) {
  log_error(path, "Already in the list; not added again: " + std::string(first_line));
}

}  // namespace koram
