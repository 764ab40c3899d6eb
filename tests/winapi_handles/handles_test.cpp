// The handle table: handles are never 0, typed, and dead once closed.
#include "winapi/handles.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using win::HandleKind;
using win::HandleTable;

TEST(HandleTable, TypedAndGenerationCounted) {
    auto& table = HandleTable::instance();
    auto key = std::make_shared<int>(7);
    const win::Handle h = table.add(HandleKind::CryptKey, key);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), key);
    EXPECT_EQ(table.get<int>(h, HandleKind::CryptProvider), nullptr) << "wrong kind";
    EXPECT_EQ(table.get<int>(h ^ 0x01000000, HandleKind::CryptKey), nullptr) << "wrong generation";
    EXPECT_EQ(table.get<int>(0, HandleKind::CryptKey), nullptr);
    EXPECT_EQ(table.get<int>(0x00ffffff, HandleKind::CryptKey), nullptr) << "unknown index";

    EXPECT_FALSE(table.close(h, HandleKind::CryptProvider));
    EXPECT_TRUE(table.close(h, HandleKind::CryptKey));
    EXPECT_FALSE(table.close(h, HandleKind::CryptKey)) << "double close";
    EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), nullptr) << "stale";

    // The slot is reused with a new generation: the old handle stays dead.
    const win::Handle again = table.add(HandleKind::CryptKey, std::make_shared<int>(8));
    EXPECT_NE(again, h);
    EXPECT_EQ(again & 0xffffff, h & 0xffffff);
    EXPECT_EQ(table.get<int>(h, HandleKind::CryptKey), nullptr);
    EXPECT_EQ(*table.get<int>(again, HandleKind::CryptKey), 8);
    table.close(again, HandleKind::CryptKey);
}

TEST(HandleTable, LookupKeepsObjectAliveAfterClose) {
    auto& table = HandleTable::instance();
    const win::Handle h = table.add(HandleKind::CryptoBuffer, std::make_shared<std::vector<char>>(16));
    auto held = table.get<std::vector<char>>(h, HandleKind::CryptoBuffer);
    ASSERT_TRUE(table.close(h, HandleKind::CryptoBuffer));
    EXPECT_EQ(held->size(), 16u);
}

TEST(HandleTable, GenerationNeverWrapsToReuseAnOldHandle) {
    auto& table = HandleTable::instance();
    std::set<win::Handle> seen;
    for (int i = 0; i < 300; ++i) {
        const win::Handle h = table.add(HandleKind::Other, std::make_shared<int>(i));
        ASSERT_NE(h >> 24, 0u) << "generation 0 is never used";
        seen.insert(h);
        table.close(h, HandleKind::Other);
    }
    EXPECT_GE(seen.size(), 255u);
}

TEST(HandleTable, ConcurrentAddAndClose) {
    auto& table = HandleTable::instance();
    const auto before = table.size();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const win::Handle h = table.add(HandleKind::Other, std::make_shared<int>(i));
                ASSERT_EQ(*table.get<int>(h, HandleKind::Other), i);
                ASSERT_TRUE(table.close(h, HandleKind::Other));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(table.size(), before);
}
