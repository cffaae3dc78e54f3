/*
 * Streams one file through libarchive into a ZIP archive with a single member, whose bytes go to
 * an OutputFile. The source is opened and measured first because the entry's header is given the
 * size before any data. The header, the data and the closing of the archive must follow in that
 * order, and the commit comes last, when the archive is complete. An error returns early without a
 * commit and leaves the releasing to the destructors.
 */
#include "export/zip_copy.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "export/output_file.h"
#include "platform/files/file_error.h"

namespace koram {

bool zip_copy(const std::string& text_path, const std::string& zip_path, const std::string& member,
              std::time_t stamp, std::string& problem) {
  const int in = ::open(text_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    problem = text_path + ": " + error_text(errno);
    return false;
  }
  // Holds the descriptor so that each return below closes it; the int is on the heap only because
  // unique_ptr needs a pointer to own.
  const std::unique_ptr<int, void (*)(int*)> in_closer(new int(in), [](int* fd) {
    ::close(*fd);
    delete fd;
  });
  struct stat st;
  if (fstat(in, &st) != 0) {
    problem = text_path + ": " + error_text(errno);
    return false;
  }

  // The archive is written through an OutputFile, so it is in place whole or
  // not at all.
  OutputFile out;
  if (!out.open(zip_path, problem)) return false;
  // Must be declared after out: archive_write_free closes an archive that is still open, which can
  // call the writer below, so out has to outlive it on an early return.
  const std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  // archive_error_string may give null, hence the general words as a fallback.
  const auto fail = [&](const char* what) {
    problem = zip_path + ": " + (what != nullptr ? what : "cannot be written");
    return false;
  };
  // One byte as the size of the last block turns off padding, so the file ends where the ZIP data
  // ends. When the archive could not be allocated, the test for null stops the other calls and
  // there is no error string to ask for.
  if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK)
    return fail(a ? archive_error_string(a.get()) : nullptr);
  // The lambda captures nothing, so it converts to the plain function pointer libarchive wants,
  // and the OutputFile comes in through data. The count returned tells libarchive that the whole
  // buffer was taken; a smaller one would make it offer the rest again.
  const auto writer = [](archive*, void* data, const void* buffer,
                         std::size_t length) -> la_ssize_t {
    static_cast<OutputFile*>(data)->write(
        std::string_view(static_cast<const char*>(buffer), length));
    return static_cast<la_ssize_t>(length);
  };
  if (archive_write_open(a.get(), &out, nullptr, writer, nullptr) != ARCHIVE_OK)
    return fail(archive_error_string(a.get()));

  const std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                                   archive_entry_free);
  archive_entry_set_pathname(e.get(), member.c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  // The size is the one fstat saw, and libarchive takes no more data than this for the entry.
  archive_entry_set_size(e.get(), st.st_size);
  archive_entry_set_mtime(e.get(), stamp, 0);
  if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
    return fail(archive_error_string(a.get()));
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that arrives before any byte was read is no error, so the read is tried again.
      if (errno == EINTR) continue;
      problem = text_path + ": " + error_text(errno);
      return false;
    }
    if (got == 0) break;
    // A short count is a failure too: if the file grew after fstat, the bytes past the stated size
    // are not taken and the copy ends here.
    if (archive_write_data(a.get(), buffer.data(), static_cast<std::size_t>(got)) != got)
      return fail(archive_error_string(a.get()));
  }
  // Closing writes the central directory, without which the file is no readable ZIP, so it has to
  // succeed before the commit.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return fail(archive_error_string(a.get()));
  return out.commit(problem);
}

}  // namespace koram
