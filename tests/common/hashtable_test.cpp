#include "common/hashtable.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(HashTable, HashRotatesOverUtf16Units) {
  EXPECT_EQ(THashTable::Hash("A"), 65u);
  EXPECT_EQ(THashTable::Hash("AB"), 326u);
  EXPECT_EQ(THashTable::Hash(""), 0u);
  // One code unit per Chinese character, not one per UTF-8 byte.
  EXPECT_EQ(THashTable::Hash("中"), 0x4E2Du);
  // Bits rotate out of the top and come back at the bottom.
  std::string many(40, 'z');
  std::uint32_t h = 0;
  for (int i = 0; i < 40; ++i) h = ((h << 2) | (h >> 30)) ^ 'z';
  EXPECT_EQ(THashTable::Hash(many), h);
}

TEST(HashTable, NewestPutWinsAndMissingKeyEchoes) {
  THashTable t(36000);
  EXPECT_EQ(t.Get("600000"), "600000");
  t.Put("600000", "a");
  t.Put("600000", "b");
  EXPECT_EQ(t.Get("600000"), "b");
  EXPECT_EQ(t.Get("600000 "), "600000 ");
  EXPECT_EQ(t.Get("IFl8"), "IFl8");  // case-sensitive
  t.Remove("600000");
  EXPECT_EQ(t.Get("600000"), "a");
  EXPECT_TRUE(t.Modify("600000", "c"));
  EXPECT_EQ(t.Get("600000"), "c");
  EXPECT_FALSE(t.Modify("x", "y"));
  t.Clear();
  EXPECT_EQ(t.Find("600000"), nullptr);
}

TEST(HashTable, CollidingKeysShareABucket) {
  THashTable t(1);
  for (int i = 0; i < 200000; ++i) t.Put(std::to_string(i), "v" + std::to_string(i));
  EXPECT_EQ(t.Get("0"), "v0");
  EXPECT_EQ(t.Get("199999"), "v199999");
  t.Remove("100");
  EXPECT_EQ(t.Get("100"), "100");
}  // destruction of a 200,000-item chain must not overflow the stack

}  // namespace
}  // namespace corvane
