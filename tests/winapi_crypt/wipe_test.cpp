// Key material and plaintext held in the layer's own buffers are wiped before
// the memory is freed: this program's operator delete looks at a watched
// block just before it goes back to the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "winapi/crypt_internal.h"

namespace {
const void* watched = nullptr;
unsigned char seenAtFree[64];
bool freed = false;

void release(void* p) noexcept {
  if (p && p == watched) {
    const volatile unsigned char* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < sizeof seenAtFree; ++i) seenAtFree[i] = bytes[i];
    freed = true;
  }
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

TEST(Wipe, SecureBytesAreZeroWhenFreed) {
  struct Row {
    const char* name;
    void (*drop)(win::crypt::SecureBytes&);
  } rows[] = {
      {"destroyed", [](win::crypt::SecureBytes& b) { win::crypt::SecureBytes().swap(b); }},
      {"grown (old storage freed)", [](win::crypt::SecureBytes& b) { b.resize(4096); }},
      {"assigned over", [](win::crypt::SecureBytes& b) { b = win::crypt::SecureBytes(1000, 1); }},
  };
  for (const Row& row : rows) {
    win::crypt::SecureBytes secret(sizeof seenAtFree, 0xab);
    watched = secret.data();
    freed = false;
    row.drop(secret);
    watched = nullptr;
    ASSERT_TRUE(freed) << row.name;
    for (unsigned char c : seenAtFree) ASSERT_EQ(c, 0) << row.name;
  }
}
