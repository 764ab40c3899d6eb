// The function table of _w32ssl, in table order (28 entries).
#pragma once

#define W32SSL_TABLE(X)                \
    X(LoadSecurityLibrary)             \
    X(UnloadSecurityLibrary)           \
    X(Win32CreateClientCredentials)    \
    X(Win32DisconnectFromServer)       \
    X(DeleteThenFreeSecurityContext)   \
    X(DeleteThenFreeCredentialsHandle) \
    X(GetSSLStreamSizes)               \
    X(FreeSSLStreamSizes)              \
    X(GetMaxPlainTextInputSize)        \
    X(GetMaxCipherTextInputSize)       \
    X(AllocCryptoBuffer)               \
    X(FreeCryptoBuffer)                \
    X(GetCryptoBufferLength)           \
    X(ClearCryptoBufferLength)         \
    X(GetSSLConnectionParameter)       \
    X(AllocSecurityContext)            \
    X(IsCertificateInStore)            \
    X(Win32CreateServerCredentials)    \
    X(GetCertificateContext)           \
    X(FreeCertificateContext)          \
    X(EncryptSchannelData)             \
    X(DecryptSchannelData)             \
    X(GetServerSSLClosureMessage)      \
    X(PerformServerHandShake)          \
    X(SecureZeroMemory)                \
    X(GetCertificatePublicKey)         \
    X(GetCertificateSubject)           \
    X(Win32PerformClientHandshake)
