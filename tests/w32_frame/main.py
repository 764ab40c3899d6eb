"""The service modules' function tables and module creation."""
import sys
import unittest

import qthost_test

W32 = """InitDirectInput GetLastError TerminateDirectInput WaitForIdle WaitForInputActivity GetWindowLong
SetWaitForIdleTimeout Win32GetUserDefaultUILanguage Beep Win32CreateShortCut Win32LaunchAtStartup
Win32StartupThruRegistry Win32RegSetStringValue Win32RegCreateKey Win32RegDeleteKey Win32IsKeyWritable
Win32AllocConsole MessageBox AttachThreadInput GetDesktopWindow GetForegroundWindow GetWindowDC GetDeviceCaps
PlaySound ExitProcess SendMessageWin32BigIcon Win32GetActiveWindow Win32GetWindowThreadProcessId
Win32SetWindowPos Win32FlashWindow Win32FindWindow Win32FindWindowByCaption Win32GetModuleHandle IsHwndEqual
CreateCryptoProvider CreatePrivateExponentOneKey GetKeyDWordParam GetKeySize IsAlgorithSupported
GetKeyMaterialFromKey CryptDestroyKey CryptReleaseContext InitializeCryptoProtectData Win32CryptGenRandom
Win32CryptGenNonZeroRandom Win32RegQueryStringValue Win32GetTempPath Win32ReadPipe
Win32ConvertHwndPointerToVoidPointer BlockEncryptData BlockDecryptData RsaEncryptData RsaDecryptData
CreateKeyFromKeyMaterial CreateRsaPublicKey CreateRsaPrivateKey ShellExecute ShellExecuteUnicode GetVersionEx
GetWindowRect Win32CryptProtectData Win32CryptUnprotectData Win32GetFileTime PlaySoundUnicode""".split()

W32SSL = """LoadSecurityLibrary UnloadSecurityLibrary Win32CreateClientCredentials Win32DisconnectFromServer
DeleteThenFreeSecurityContext DeleteThenFreeCredentialsHandle GetSSLStreamSizes FreeSSLStreamSizes
GetMaxPlainTextInputSize GetMaxCipherTextInputSize AllocCryptoBuffer FreeCryptoBuffer GetCryptoBufferLength
ClearCryptoBufferLength GetSSLConnectionParameter AllocSecurityContext IsCertificateInStore
Win32CreateServerCredentials GetCertificateContext FreeCertificateContext EncryptSchannelData
DecryptSchannelData GetServerSSLClosureMessage PerformServerHandShake SecureZeroMemory GetCertificatePublicKey
GetCertificateSubject Win32PerformClientHandshake""".split()


class Tables(unittest.TestCase):
    def test_functions_in_table_order(self):
        for name, expected in (("_w32", W32), ("_w32ssl", W32SSL)):
            with self.subTest(name):
                module = __import__(name)
                names = [k for k in vars(module) if not k.startswith("__")]
                self.assertEqual(names, expected)
                self.assertIsNone(module.__doc__)
                self.assertTrue(all(getattr(module, n).__doc__ is None for n in names))

    def test_reimport_gives_a_new_module(self):
        for name in ("_w32", "_w32ssl"):
            with self.subTest(name):
                first = __import__(name)
                del sys.modules[name]
                second = __import__(name)
                self.assertIsNot(first, second)
                self.assertEqual(sorted(vars(first)), sorted(vars(second)))


def main(argv):
    qthost_test.run(argv)
