/*
 * Checks the grouping and the JSON on entries made up in memory, with no disk, database or lists
 * involved. Short strings stand for the hashes, since find_duplicates only compares them.
 */
#include "content_index/duplicates.h"

#include <gtest/gtest.h>

namespace koram {
namespace {

// The device is always 1, so the inode alone decides whether two entries are one file.
IndexedFile file(int area, const std::string& name, std::uint64_t size, const std::string& sha,
                 std::uint64_t inode) {
  IndexedFile f;
  f.area = area;
  f.name = name;
  f.dos_path = "C:\\A" + std::to_string(area) + "\\" + name;
  f.size = size;
  f.sha256 = sha;
  f.device = 1;
  f.inode = inode;
  return f;
}

TEST(FindDuplicates, GroupsByWasteWithEachFileOnce) {
  const std::vector<IndexedFile> files = {
      file(2, "B.ZIP", 100, "aa", 1), file(1, "A.ZIP", 100, "aa", 2),
      file(3, "C.ZIP", 100, "aa", 3),
      // 150 wasted, against 200 above
      file(1, "X.ZIP", 150, "bb", 4), file(2, "Y.ZIP", 150, "bb", 5),
      // one file under two names: no duplicate
      file(1, "L.ZIP", 500, "cc", 6), file(2, "M.ZIP", 500, "cc", 6),
      file(1, "ALONE.ZIP", 500, "dd", 7)};
  // Area 3 has no entry at all, and area 2 lists Y.ZIP but not B.ZIP, so B.ZIP must come out as
  // not listed.
  const ListedNames listed = {{1, {"A.ZIP"}}, {2, {"Y.ZIP"}}};
  const DuplicateReport r = find_duplicates(files, listed);
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r.groups[0].sha256, "aa");
  // Three files of 100 bytes waste 100 x 2 = 200, which puts them ahead of the pair wasting 150
  // although its files are larger.
  EXPECT_EQ(r.groups[0].wasted(), 200u);
  ASSERT_EQ(r.groups[0].files.size(), 3u);
  EXPECT_EQ(r.groups[0].files[0].name, "A.ZIP");
  EXPECT_TRUE(r.groups[0].files[0].listed);
  EXPECT_EQ(r.groups[0].files[1].name, "B.ZIP");
  EXPECT_FALSE(r.groups[0].files[1].listed);
  EXPECT_EQ(r.groups[1].sha256, "bb");
  EXPECT_TRUE(r.groups[1].files[1].listed);
  EXPECT_TRUE(r.same_name.empty());
}

TEST(FindDuplicates, SameNameInOtherAreasWithOtherContent) {
  const std::vector<IndexedFile> files = {
      file(1, "README.TXT", 10, "aa", 1), file(2, "readme.txt", 12, "bb", 2),
      // one area only
      file(1, "Dup.txt", 5, "cc", 3), file(1, "DUP.TXT", 6, "dd", 4),
      // the same content in two areas is a duplicate, not a clash of names
      file(1, "SAME.ZIP", 7, "ee", 5), file(2, "same.zip", 7, "ee", 6)};
  const DuplicateReport r = find_duplicates(files, {});
  ASSERT_EQ(r.same_name.size(), 1u);
  EXPECT_EQ(r.same_name[0].name, "README.TXT");
  ASSERT_EQ(r.same_name[0].files.size(), 2u);
  EXPECT_EQ(r.same_name[0].files[1].dos_path, "C:\\A2\\readme.txt");
  // SAME.ZIP forms the one group, as letter case plays no part in comparing content.
  EXPECT_EQ(r.groups.size(), 1u);
}

TEST(DuplicatesJson, EscapesAndReadsCp437) {
  DuplicateReport r;
  // The byte 0x82 alone is not UTF-8, so the path is read as CP437, where it is é, written below
  // as 0xc3 0xa9. The quote and the backslashes must come out escaped.
  r.groups.push_back({3, "ab", {{1, "Q\"\\.ZIP", "C:\\\x82T\\Q", false}}});
  EXPECT_EQ(duplicates_json(r),
            "{\"groups\": [{\"size\": 3, \"sha256\": \"ab\", \"files\": [{\"area\": 1, "
            "\"name\": \"Q\\\"\\\\.ZIP\", \"path\": \"C:\\\\\xc3\xa9T\\\\Q\", \"listed\": "
            "false}]}], \"same_name\": []}\n");
}

}  // namespace
}  // namespace koram
