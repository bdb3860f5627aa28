/*
 * Chained hash table of string pairs whose buckets are singly linked lists owned through
 * unique_ptr. Lookups, Modify and Remove all walk the bucket chosen by Hash modulo the bucket
 * count from its head, where Put inserts, so the newest item with a key is the one found.
 */
#include "common/hashtable.h"

#include "common/text.h"

namespace corvane {

// A zero size becomes one bucket, so bucketOf never takes a modulus by zero.
THashTable::THashTable(std::size_t size) : buckets_(size == 0 ? 1 : size) {}

THashTable::~THashTable() { Clear(); }

std::uint32_t THashTable::Hash(std::string_view key) {
  std::uint32_t h = 0;
  // Each unit rotates the 32-bit hash left by 2 and XORs in: "ab" gives 0x61, then 0x184 ^ 0x62 =
  // 0x1E6.
  auto mix = [&h](std::uint32_t unit) { h = ((h << 2) | (h >> 30)) ^ unit; };
  bool ascii = true;
  for (unsigned char c : key)
    if (c >= 0x80) { ascii = false; break; }
  // Pure ASCII skips the UTF-16 conversion; its bytes equal its UTF-16 units, so both paths hash
  // alike.
  if (ascii) {
    for (unsigned char c : key) mix(c);
  } else {
    for (char16_t u : utf8ToUtf16(key)) mix(u);
  }
  return h;
}

std::size_t THashTable::bucketOf(std::string_view key) const { return Hash(key) % buckets_.size(); }

void THashTable::Put(std::string_view key, std::string_view value) {
  auto item = std::make_unique<Item>();
  item->key = key;
  item->value = value;
  auto& head = buckets_[bucketOf(key)];
  item->next = std::move(head);
  head = std::move(item);
}

THashTable::Item* THashTable::findItem(std::string_view key) const {
  for (Item* it = buckets_[bucketOf(key)].get(); it; it = it->next.get())
    if (it->key == key) return it;
  return nullptr;
}

std::string THashTable::Get(std::string_view key) const {
  const Item* it = findItem(key);
  // A missing key reads as itself.
  return it ? it->value : std::string(key);
}

const std::string* THashTable::Find(std::string_view key) const {
  const Item* it = findItem(key);
  return it ? &it->value : nullptr;
}

bool THashTable::Modify(std::string_view key, std::string_view value) {
  Item* it = findItem(key);
  if (!it) return false;
  it->value = value;
  return true;
}

void THashTable::Remove(std::string_view key) {
  std::unique_ptr<Item>* link = &buckets_[bucketOf(key)];
  while (*link) {
    if ((*link)->key == key) {
      *link = std::move((*link)->next);
      return;
    }
    link = &(*link)->next;
  }
}

void THashTable::Clear() {
  // Unlink iteratively: a long chain must not recurse through unique_ptr destructors.
  for (auto& head : buckets_) {
    while (head) head = std::move(head->next);
  }
}

}  // namespace corvane
