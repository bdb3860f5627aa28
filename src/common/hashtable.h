// THashTable: chained string hash table. A put goes to the head of its bucket and
// keys are never checked for duplicates, so the newest item with a key wins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class THashTable {
 public:
  explicit THashTable(std::size_t size);
  ~THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  void Put(std::string_view key, std::string_view value);
  // The value of the newest item with this key (case-sensitive); the key itself when absent.
  std::string Get(std::string_view key) const;
  // Like Get, but tells absence apart.
  const std::string* Find(std::string_view key) const;
  bool Modify(std::string_view key, std::string_view value);
  void Remove(std::string_view key);
  void Clear();
  std::size_t BucketCount() const { return buckets_.size(); }

  // Rotate-left-by-2 XOR over the key's UTF-16 code units (key given as UTF-8).
  static std::uint32_t Hash(std::string_view key);

 private:
  struct Item {
    std::unique_ptr<Item> next;
    std::string key, value;
  };
  Item* findItem(std::string_view key) const;
  std::size_t bucketOf(std::string_view key) const;
  std::vector<std::unique_ptr<Item>> buckets_;
};

}  // namespace corvane
