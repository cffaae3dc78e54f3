/*
 * Reads a file block by block and feeds each block to both zlib's CRC-32 and OpenSSL's SHA-256, so
 * one pass yields both. The CRC and the hash are handed out only when everything succeeded; bytes
 * grows as the reading goes.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "content_index/content_index.h"

namespace koram {

namespace {

constexpr std::size_t READ_BLOCK = 256 * 1024;

struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

bool content_sums(int fd, std::uint32_t& crc, std::string& sha256, std::uint64_t& bytes, int& err) {
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    err = ENOMEM;
    return false;
  }
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  thread_local std::vector<unsigned char> buffer(READ_BLOCK);
  uLong sum = crc32_z(0, Z_NULL, 0);
  bytes = 0;
  off_t at = 0;
  for (;;) {
    // Reading at an explicit offset starts at the file's beginning wherever the descriptor stands,
    // and leaves its position alone. An interrupted read is repeated at the same offset.
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (got == 0) break;
    sum = crc32_z(sum, buffer.data(), static_cast<z_size_t>(got));
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
      err = EIO;
      return false;
    }
    at += got;
    bytes += static_cast<std::uint64_t>(got);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    err = EIO;
    return false;
  }
  static const char hex[] = "0123456789abcdef";
  sha256.clear();
  sha256.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xba becomes "b", then "a".
    sha256.push_back(hex[digest[i] >> 4]);
    sha256.push_back(hex[digest[i] & 15]);
  }
  crc = static_cast<std::uint32_t>(sum);
  return true;
}

}  // namespace koram
