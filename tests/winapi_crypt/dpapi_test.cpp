// Data protection: sealed blobs open only for the same master key, entropy
// and bytes; the description travels with the blob.
#include <cstring>
#include <string>

#include "crypt_fixture.h"

using namespace win;

namespace {

// Seals strings with CryptProtectData and opens them with CryptUnprotectData through two helpers,
// so the tests compare plain strings. Failure travels in the return value: protect gives an empty
// blob, and unprotect gives the error number as text, so one comparison covers both data and
// error. The suite setup points two environment variables at fresh temporary folders before the
// first test runs. The tests share that environment, so the one that switches the user folder has
// to switch it back.
Bytes protect(const std::string& data, const std::string& entropy, DWORD flags = 0) {
  DATA_BLOB in{DWORD(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
  DATA_BLOB ent{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, u"w32crypto", &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN | flags, &out)) return {};
  // The output buffer belongs to the caller and is released with LocalFree, so the bytes are
  // copied out first.
  Bytes blob(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return blob;
}

/// The unprotected data, or "<error N>".
std::string unprotect(const Bytes& blob, const std::string& entropy, std::u16string* description = nullptr) {
  DATA_BLOB in{DWORD(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB ent{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  char16_t* text = nullptr;
  // Without a description pointer the call gets null, text stays null, and the later
  // LocalFree(text) does nothing.
  if (!CryptUnprotectData(&in, description ? &text : nullptr, &ent, nullptr, nullptr, 0, &out))
    return "<error " + std::to_string(GetLastError()) + ">";
  std::string data(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  if (description) *description = text;
  LocalFree(text);
  return data;
}

class Protect : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/winapi-dpapi-XXXXXX";
    // mkdtemp fills in the X characters in place, so the template is a writable array; setenv
    // copies the result.
    setenv("XDG_DATA_HOME", mkdtemp(dir), 1);
    char machine[] = "/tmp/winapi-dpapi-machine-XXXXXX";
    setenv("QTHOST_MACHINE_DATA_DIR", mkdtemp(machine), 1);
  }
};

TEST_F(Protect, RoundTripKeepsDescriptionAndBindsEntropy) {
  const Bytes blob = protect("secret data", "pepper");
  ASSERT_FALSE(blob.empty());
  std::u16string description;
  EXPECT_EQ(unprotect(blob, "pepper", &description), "secret data");
  EXPECT_EQ(description, u"w32crypto");
  EXPECT_EQ(std::string(blob.begin(), blob.end()).find("secret"), std::string::npos);
  EXPECT_NE(protect("secret data", "pepper"), blob) << "a fresh salt and nonce per blob";

  const std::string invalid = "<error " + std::to_string(ERROR_INVALID_DATA) + ">";
  EXPECT_EQ(unprotect(blob, "Pepper"), invalid);
  EXPECT_EQ(unprotect(blob, ""), invalid);
  EXPECT_EQ(unprotect(protect("x", ""), ""), "x") << "empty entropy, given empty again";
  EXPECT_EQ(unprotect(protect("", "e"), "e"), "") << "empty data";
  EXPECT_EQ(unprotect(protect("m", "e", CRYPTPROTECT_LOCAL_MACHINE), "e"), "m");
}

TEST_F(Protect, AnyChangedOrTruncatedBlobFails) {
  const Bytes blob = protect("0123456789", "e");
  const std::string invalid = "<error " + std::to_string(ERROR_INVALID_DATA) + ">";
  for (std::size_t i = 0; i < blob.size(); ++i) {
    Bytes changed = blob;
    // Flipping one bit at every position shows that no byte of the blob is ignored: a 0x30 becomes
    // 0x31 and must be refused.
    changed[i] ^= 0x01;
    EXPECT_EQ(unprotect(changed, "e"), invalid) << "byte " << i;
  }
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(43), blob.size() - 1}) {
    EXPECT_EQ(unprotect(Bytes(blob.begin(), blob.begin() + std::ptrdiff_t(n)), "e"), invalid) << n << " bytes";
  }
  // The original bytes are intact here, so only a check of the exact length can refuse the added
  // zero.
  Bytes longer = blob;
  longer.push_back(0);
  EXPECT_EQ(unprotect(longer, "e"), invalid);
}

TEST_F(Protect, AnotherMasterKeyFails) {
  const Bytes blob = protect("for this user only", "");
  // Copied into a string because the next setenv may invalidate the pointer getenv returned.
  const std::string home = getenv("XDG_DATA_HOME");
  char other[] = "/tmp/winapi-dpapi-other-XXXXXX";
  setenv("XDG_DATA_HOME", mkdtemp(other), 1);
  EXPECT_EQ(unprotect(blob, ""), "<error " + std::to_string(ERROR_INVALID_DATA) + ">");
  // Opening the same blob again after the switch back shows that the folder, not damage to the
  // blob, caused the failure.
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  EXPECT_EQ(unprotect(blob, ""), "for this user only");
}

TEST_F(Protect, LibraryEntryPoints) {
  EXPECT_EQ(LoadCryptoLibraryA("kernel32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  void* lib = LoadCryptoLibraryA("CRYPT32.DLL");
  ASSERT_NE(lib, nullptr);
  // The name matches without regard to case or the .dll ending, and gives the same library handle.
  EXPECT_EQ(LoadCryptoLibraryA("crypt32"), lib);
  EXPECT_EQ(GetCryptoProcAddress(lib, "CryptProtectData"), reinterpret_cast<void*>(&CryptProtectData));
  EXPECT_EQ(GetCryptoProcAddress(lib, "CryptUnprotectData"), reinterpret_cast<void*>(&CryptUnprotectData));
  EXPECT_EQ(GetCryptoProcAddress(lib, "CryptEncrypt"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

}  // namespace
