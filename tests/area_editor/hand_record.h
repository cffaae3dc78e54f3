// KOFAREA.DAT records for the area editor's tests, built byte by byte at
// the offsets of the record layout rather than through the program's own
// encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace koram::test {

// One record as the editor writes it, byte by byte at its offsets: each text
// is its length byte and the characters with zeros behind them in the field.
struct Hand {
  int security = 5;
  std::string description = "Untitled File Area";
  std::string download = "C:\\BBS\\";
  std::string upload = "C:\\BBS\\";
  std::uint8_t preview = 0, access_exact = 0, cdrom = 0, searchable = 1, free = 0;
  std::vector<int> privileged = {0, 0, 0, 0, 0};

  std::string bytes() const {
    std::string r(256, '\0');
    const auto word = [&](std::size_t at, int v) {
      r[at] = static_cast<char>(v & 0xFF);
      r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    const auto text = [&](std::size_t at, const std::string& t) {
      r[at] = static_cast<char>(t.size());
      r.replace(at + 1, t.size(), t);
    };
    word(0, security);
    text(2, description);
    text(43, download);
    text(104, upload);
    r[165] = static_cast<char>(preview);
    r[166] = static_cast<char>(access_exact);
    r[167] = static_cast<char>(cdrom);
    r[168] = static_cast<char>(searchable);
    r[169] = static_cast<char>(free);
    for (std::size_t i = 0; i < 5; ++i) word(170 + 2 * i, privileged[i]);
    return r;
  }
};

inline Hand area(const std::string& description, const std::string& download) {
  Hand h;
  h.description = description;
  h.download = download;
  h.upload = "C:\\UP\\";
  return h;
}

inline std::string joined(const std::vector<Hand>& records) {
  std::string out;
  for (const Hand& h : records) out += h.bytes();
  return out;
}

}  // namespace koram::test
