// The handle table: handles are never 0, typed, and dead once closed.
#include "winapi/handles.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using win::HandleKind;
using win::HandleTable;

// Checks the process-wide table that maps integer handles to shared objects. A handle carries a
// slot index in its low bits and a generation above them; get and close accept it only while kind
// and generation both match the slot. The tests share one instance, so they close what they add.
TEST(HandleTable, TypedAndGenerationCounted) {
  auto& table = HandleTable::instance();
  auto key = std::make_shared<int>(7);
  const win::Handle h = table.add(HandleKind::CryptKey, key);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), key);
  EXPECT_EQ(table.get<int>(h, HandleKind::CryptProvider), nullptr) << "wrong kind";
  // Flips the lowest generation bit and keeps the index, so the lookup reaches the right slot and
  // must fail on the generation alone.
  EXPECT_EQ(table.get<int>(h ^ (1u << win::kHandleIndexBits), HandleKind::CryptKey), nullptr) << "wrong generation";
  EXPECT_EQ(table.get<int>(0, HandleKind::CryptKey), nullptr);
  EXPECT_EQ(table.get<int>(win::kHandleIndexMask, HandleKind::CryptKey), nullptr) << "unknown index";
  EXPECT_EQ(h >> 31, 0u) << "positive as a 32-bit integer";

  EXPECT_FALSE(table.close(h, HandleKind::CryptProvider));
  EXPECT_TRUE(table.close(h, HandleKind::CryptKey));
  EXPECT_FALSE(table.close(h, HandleKind::CryptKey)) << "double close";
  EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), nullptr) << "stale";

  // The slot is reused with a new generation: the old handle stays dead.
  const win::Handle again = table.add(HandleKind::CryptKey, std::make_shared<int>(8));
  EXPECT_NE(again, h);
  EXPECT_EQ(again & win::kHandleIndexMask, h & win::kHandleIndexMask);
  EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), nullptr);
  EXPECT_EQ(*table.get<int>(again, HandleKind::CryptKey), 8);
  table.close(again, HandleKind::CryptKey);
}

TEST(HandleTable, LookupKeepsObjectAliveAfterClose) {
  auto& table = HandleTable::instance();
  const win::Handle h = table.add(HandleKind::CryptoBuffer, std::make_shared<std::vector<char>>(16));
  // The returned shared pointer is an owner of its own, so closing the handle drops only the
  // table's reference.
  auto held = table.get<std::vector<char>>(h, HandleKind::CryptoBuffer);
  ASSERT_TRUE(table.close(h, HandleKind::CryptoBuffer));
  EXPECT_EQ(held->size(), 16u);
}

TEST(HandleTable, GenerationNeverWrapsToReuseAnOldHandle) {
  // Churn one slot through all its generations: no handle value comes back,
  // so a stale handle can never reach another object.
  auto& table = HandleTable::instance();
  std::set<win::Handle> seen;
  // More cycles than one slot has generations: with 8 generation bits this would be 768 cycles
  // against 255 usable values, so a repeat would show up in the set.
  const int cycles = 3 << win::kHandleGenerationBits;
  for (int i = 0; i < cycles; ++i) {
    const win::Handle h = table.add(HandleKind::Other, std::make_shared<int>(i));
    ASSERT_NE(h >> win::kHandleIndexBits, 0u) << "generation 0 is never used";
    ASSERT_EQ(h >> 31, 0u);
    ASSERT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
    table.close(h, HandleKind::Other);
  }
  EXPECT_EQ(seen.size(), std::size_t(cycles));
}

TEST(HandleTable, ConcurrentAddAndClose) {
  auto& table = HandleTable::instance();
  // Compared with a starting size rather than zero, as other tests use the same instance.
  const auto before = table.size();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const win::Handle h = table.add(HandleKind::Other, std::make_shared<int>(i));
        // A failed ASSERT leaves only this thread's lambda; the other threads carry on and are
        // still joined.
        ASSERT_EQ(*table.get<int>(h, HandleKind::Other), i);
        ASSERT_TRUE(table.close(h, HandleKind::Other));
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(table.size(), before);
}
