// Shared by the CryptoAPI layer tests: a private data directory per test
// program, and small helpers around the layer's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "winapi/dpapi.h"
#include "winapi/wincrypt.h"

using Bytes = std::vector<win::BYTE>;

/// Points the user and machine data directories at fresh temporary folders.
class PrivateDataDirs : public ::testing::Environment {
 public:
  void SetUp() override {
    char user[] = "/tmp/winapi-crypt-user-XXXXXX";
    char machine[] = "/tmp/winapi-crypt-machine-XXXXXX";
    setenv("XDG_DATA_HOME", mkdtemp(user), 1);
    setenv("QTHOST_MACHINE_DATA_DIR", mkdtemp(machine), 1);
  }
};

inline win::DWORD dword(const Bytes& b, std::size_t at) {
  return win::DWORD(b[at]) | win::DWORD(b[at + 1]) << 8 | win::DWORD(b[at + 2]) << 16 | win::DWORD(b[at + 3]) << 24;
}

inline Bytes exportKey(win::HCRYPTKEY key, win::HCRYPTKEY exchange, win::DWORD type) {
  win::DWORD size = 0;
  if (!win::CryptExportKey(key, exchange, type, 0, nullptr, &size)) return {};
  Bytes blob(size);
  if (!win::CryptExportKey(key, exchange, type, 0, blob.data(), &size)) return {};
  blob.resize(size);
  return blob;
}

inline win::HCRYPTPROV verifyContext(const char* provider = win::MS_ENH_RSA_AES_PROV_A,
                                     win::DWORD type = win::PROV_RSA_AES) {
  win::HCRYPTPROV h = 0;
  EXPECT_TRUE(win::CryptAcquireContextA(&h, nullptr, provider, type, win::CRYPT_VERIFYCONTEXT));
  return h;
}
