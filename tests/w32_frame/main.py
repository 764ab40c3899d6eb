"""The service modules' function tables and module creation."""
import os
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


class TextArguments(unittest.TestCase):
    def test_text_with_a_nul_is_refused_before_any_call(self):
        # The tuple parser's text conversion refuses a NUL inside the text (the
        # system would see the text cut at it): TypeError, in every function.
        import _w32
        import _w32ssl
        import tempfile
        folder = tempfile.mkdtemp(prefix="qthost-w32nul-")
        link = os.path.join(folder, "made.lnk")
        for text in ("localhost\0.evil.test", b"localhost\0.evil.test", "\0"):
            cases = [
                ("CreateCryptoProvider provider", lambda: _w32.CreateCryptoProvider(text, 1, "", 0xF0000000)),
                ("CreateCryptoProvider container", lambda: _w32.CreateCryptoProvider("", 1, text, 0xF0000000)),
                ("ShellExecute file", lambda: _w32.ShellExecute(0, "open", "/nonexistent/" + "x\0y", "", "", 1)),
                ("ShellExecute verb", lambda: _w32.ShellExecute(0, text, "/nonexistent/x", "", "", 1)),
                ("ShellExecuteUnicode", lambda: _w32.ShellExecuteUnicode(0, "open", "/nonexistent/x\0", "", "", 1)),
                ("PlaySound", lambda: _w32.PlaySound(text, None, 0)),
                ("PlaySoundUnicode", lambda: _w32.PlaySoundUnicode("/nonexistent\0.wav", None, 0)),
                ("Win32GetFileTime", lambda: _w32.Win32GetFileTime("/etc/hostname\0x")),
                ("Win32CreateShortCut", lambda: _w32.Win32CreateShortCut(link, text, "", "", "/bin/true")),
                ("Win32CreateClientCredentials", lambda: _w32ssl.Win32CreateClientCredentials(text, 0, 0, 0)),
                ("Win32CreateServerCredentials", lambda: _w32ssl.Win32CreateServerCredentials(0, 0, text, 0)),
                ("IsCertificateInStore", lambda: _w32ssl.IsCertificateInStore(text, 0)),
                ("Win32PerformClientHandshake", lambda: _w32ssl.Win32PerformClientHandshake(-1, None, text)),
            ]
            for name, call in cases:
                with self.subTest(name, text=text), self.assertRaises(TypeError):
                    call()
        self.assertFalse(os.path.exists(link))
        self.assertIsNotNone(_w32.Win32GetFileTime("/etc/hostname"))  # text without a NUL still works



class ArgumentErrors(unittest.TestCase):
    def test_type_errors_name_the_function_and_the_argument(self):
        import _w32
        import _w32ssl

        nested = []

        class Reentrant:
            """An integer whose conversion calls another function that fails."""
            def __index__(self):
                try:
                    _w32.Win32RegQueryStringValue(1, "Software", None)
                except TypeError as e:
                    nested.append(str(e))
                return 1
        cases = [
            ("text after an integer", lambda: _w32.Win32RegSetStringValue(1, 2, 3, 4),
             "Win32RegSetStringValue() argument 2: expected str or bytes, not int"),
            ("the same object in each place", lambda: _w32.Win32RegSetStringValue(1, 1, 1, 1),
             "Win32RegSetStringValue() argument 2: expected str or bytes, not int"),
            ("an integer refused", lambda: _w32.Win32RegSetStringValue("1", "a", "b", "c"),
             "Win32RegSetStringValue() argument 1: an integer is required (got type str)"),
            ("the last argument", lambda: _w32.Win32RegQueryStringValue(1, "a", None),
             "Win32RegQueryStringValue() argument 3: expected str or bytes, not NoneType"),
            ("an integer converted after the parse", lambda: _w32.CryptReleaseContext(1, "x"),
             "CryptReleaseContext() argument 2: an integer is required (got type str)"),
            ("a plain integer unit", lambda: _w32ssl.Win32PerformClientHandshake("3", None, "host"),
             "Win32PerformClientHandshake() argument 1: 'str' object cannot be interpreted as an integer"),
            ("a conversion that parses another call", lambda: _w32.Win32RegSetStringValue(Reentrant(), 5, "n", "v"),
             "Win32RegSetStringValue() argument 2: expected str or bytes, not int"),
            # The pointer decoding's and the parser's own messages stay as they are.
            ("a handle", lambda: _w32ssl.DeleteThenFreeSecurityContext(5), "Expected a pointer"),
            ("a count", lambda: _w32.Win32RegSetStringValue(1),
             "Win32RegSetStringValue() takes exactly 4 arguments (1 given)"),
        ]
        for name, call, message in cases:
            with self.subTest(name), self.assertRaises(TypeError) as caught:
                call()
            self.assertEqual(str(caught.exception), message, name)
        self.assertEqual(nested, ["Win32RegQueryStringValue() argument 3: expected str or bytes, not NoneType"])


def main(argv):
    qthost_test.run(argv)
