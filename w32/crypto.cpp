// _w32 CryptoAPI providers, keys and ciphers.
#include "w32/frame.h"

W32_PENDING(w32, CreateCryptoProvider)
W32_PENDING(w32, CreatePrivateExponentOneKey)
W32_PENDING(w32, GetKeyDWordParam)
W32_PENDING(w32, GetKeySize)
W32_PENDING(w32, IsAlgorithSupported)
W32_PENDING(w32, GetKeyMaterialFromKey)
W32_PENDING(w32, CryptDestroyKey)
W32_PENDING(w32, CryptReleaseContext)
W32_PENDING(w32, BlockEncryptData)
W32_PENDING(w32, BlockDecryptData)
W32_PENDING(w32, RsaEncryptData)
W32_PENDING(w32, RsaDecryptData)
W32_PENDING(w32, CreateKeyFromKeyMaterial)
W32_PENDING(w32, CreateRsaPublicKey)
W32_PENDING(w32, CreateRsaPrivateKey)
