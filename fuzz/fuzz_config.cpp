// libFuzzer target for the KORAM.DAT reader: any bytes are read as a record,
// which is then written and read back. A record written from what was read
// must come back byte for byte, and the texts must stay inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "config/configuration.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  koram::Configuration c;
  koram::default_configuration(c);
  koram::decode_configuration(std::span<const std::uint8_t>(data, size), c);

  std::vector<std::uint8_t> bytes = koram::encode_configuration(c);
  check(bytes.size() == koram::CONFIG_FILE_SIZE);
  check(bytes[0] == 2);
  // Every byte of the record beyond the version comes from the input where
  // the input reaches.
  for (std::size_t i = 1; i < size && i < koram::CONFIG_FILE_SIZE; ++i) check(bytes[i] == data[i]);

  koram::Configuration again;
  koram::default_configuration(again);
  koram::decode_configuration(bytes, again);
  check(koram::encode_configuration(again) == bytes);

  check(koram::field_text(c.bbs_directory).size() < koram::CONFIG_TEXT_FIELD);
  check(koram::field_text(c.temp_directory).size() < koram::CONFIG_TEXT_FIELD);
  for (const auto& entry : c.programs) check(koram::field_text(entry).size() < entry.size());
  return 0;
}
