/*
 * Checks the wildcard matcher on its own with a table of pattern and name pairs, then whole
 * searches over a temporary directory mapped as drive C. The searches go through a helper that
 * drains first and next into a set, so the results do not depend on directory order.
 */
#include "platform/files/find_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

TEST(WildcardTest, DosRules) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*", "a.zip", true},
      {"*.zip", "A.ZIP", true},
      {"*.zip", "a.zip.bak", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"FILE????.TXT", "file.txt", true},
      {"FILE????.TXT", "files.txt", true},
      {"READ.*", "READ", true},
      {"READ.*", "READY", false},
      {"a*b", "aXXb", true},
      {"a*b", "aXXc", false},
      {"KOFILES.BBS", "kofiles.bbs", true},
      {"", "", true},
      {"x", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

std::set<std::string> find_all(const std::string& pattern, int* err = nullptr) {
  std::set<std::string> names;
  FindFile ff;
  for (bool ok = ff.first(pattern); ok; ok = ff.next()) names.insert(ff.data().name);
  // Read after the loop, so this is the error of the call that ended the search, even when names
  // were found.
  if (err != nullptr) *err = ff.error();
  return names;
}

TEST(FindFileTest, RegularFilesMatchingThePattern) {
  TempDir dir;
  // A directory whose name fits *.TXT, so only its type can keep it out of the results.
  dir.mkdir("Files/SUBDIR.TXT");
  dir.write("Files/README", "12345");
  dir.write("Files/a.TXT", "");
  dir.write("Files/b.txt", "");
  dir.write("Files/.hidden.txt", "");
  dir.write("Files/c.zip", "");
  ScopedEnv drives("KORAM_DRIVES", ("C=" + dir.path()).c_str());
  using Names = std::set<std::string>;
  EXPECT_EQ(find_all("C:\\FILES\\*.*"), (Names{"README", "a.TXT", "b.txt", "c.zip"}));
  EXPECT_EQ(find_all("c:\\files\\*.TXT"), (Names{"a.TXT", "b.txt"}));
  EXPECT_EQ(find_all(dir.path() + "/files/readme"), (Names{"README"}));
  EXPECT_EQ(find_all("C:/Files/?.ZIP"), (Names{"c.zip"}));

  FindFile ff;
  ASSERT_TRUE(ff.first("C:\\FILES\\README.*"));
  EXPECT_EQ(ff.data().name, "README");
  EXPECT_EQ(ff.data().size, 5);
  EXPECT_GT(ff.data().mtime, 0);
  EXPECT_FALSE(ff.next());
  EXPECT_EQ(ff.error(), ENOENT);

  int err = 0;
  EXPECT_TRUE(find_all("C:\\FILES\\*.arj", &err).empty());
  EXPECT_EQ(err, ENOENT);
  // A missing directory and an unmapped drive end with the same ENOENT as a pattern without
  // matches.
  EXPECT_TRUE(find_all("C:\\NOPE\\*.*", &err).empty());
  EXPECT_EQ(err, ENOENT);
  EXPECT_TRUE(find_all("Q:\\*.*", &err).empty());
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace koram
