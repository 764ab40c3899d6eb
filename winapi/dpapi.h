// Data protection (CryptProtectData / CryptUnprotectData) and the loader
// entry points through which callers find them in "crypt32.dll".
#pragma once

#include "winapi/base.h"

namespace win {

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

/// Seals data for the calling user on this machine (or for the machine with
/// CRYPTPROTECT_LOCAL_MACHINE), bound to the entropy. pDataOut->pbData is
/// released with LocalFree.
BOOL CryptProtectData(const DATA_BLOB* pDataIn, const char16_t* szDataDescr,
                      const DATA_BLOB* pOptionalEntropy, void* pvReserved, void* pPromptStruct, DWORD dwFlags,
                      DATA_BLOB* pDataOut);
/// Opens a sealed blob; fails with ERROR_INVALID_DATA (13) for a changed blob,
/// wrong entropy or another master key. *ppszDataDescr, if asked for, is
/// released with LocalFree.
BOOL CryptUnprotectData(const DATA_BLOB* pDataIn, char16_t** ppszDataDescr, const DATA_BLOB* pOptionalEntropy,
                        void* pvReserved, void* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
/// Frees memory handed out by the data-protection functions (wiped first); null is allowed.
void* LocalFree(void* hMem);

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

using CryptProtectDataFn = decltype(&CryptProtectData);
using CryptUnprotectDataFn = decltype(&CryptUnprotectData);

/// The cryptography library "crypt32.dll" (case-insensitive, ".dll" optional);
/// null with ERROR_MOD_NOT_FOUND for any other name. Each call adds a reference.
void* LoadCryptoLibraryA(const char* name);
/// "CryptProtectData" or "CryptUnprotectData" of that library; null with
/// ERROR_PROC_NOT_FOUND otherwise.
void* GetCryptoProcAddress(void* module, const char* name);

}  // namespace win
