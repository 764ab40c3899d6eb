"""_w32 cryptography: providers, keys and ciphers against real OpenSSL peers,
random bytes, data protection, and a table of bad calls."""
import contextlib
import io
import os
import re
import subprocess
import tempfile
import textwrap
import unittest

import _w32
import qthost_test

BASE = "Microsoft Base Cryptographic Provider v1.0"
ENHANCED = "Microsoft Enhanced Cryptographic Provider v1.0"
AES = "Microsoft Enhanced RSA and AES Cryptographic Provider"
VERIFYCONTEXT, NEWKEYSET, MACHINE_KEYSET = 0xF0000000, 0x8, 0x20
CALG_RSA_KEYX, CALG_DES, CALG_3DES, CALG_3DES_112 = 0xA400, 0x6601, 0x6603, 0x6609
CALG_AES_128, CALG_AES_256, CALG_RC2, CALG_RC4 = 0x660E, 0x6610, 0x6602, 0x6801
KP_ALGID, KP_BLOCKLEN, KP_KEYLEN = 7, 8, 9
NTE_BAD_DATA = 0x80090005 - (1 << 32)

TMP = tempfile.mkdtemp(prefix="w32-crypto-")


def setUpModule():
    os.environ["XDG_DATA_HOME"] = os.path.join(TMP, "user")
    os.environ["QTHOST_MACHINE_DATA_DIR"] = os.path.join(TMP, "machine")


def captured(fn, *args):
    """(result, what the call printed)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = fn(*args)
    return result, out.getvalue()


def quiet(fn, *args):
    return captured(fn, *args)[0]


def provider(name=ENHANCED, kind=1):
    h = _w32.CreateCryptoProvider(name, kind, "", VERIFYCONTEXT)
    if h <= 0:  # (qthost runs optimised: no assert statements)
        raise RuntimeError("no provider %r" % name)
    return h


def session_key(prov, alg, material):
    xkey = quiet(_w32.CreatePrivateExponentOneKey, prov, CALG_RSA_KEYX)
    key = quiet(_w32.CreateKeyFromKeyMaterial, prov, xkey, alg, material)
    if xkey <= 0 or key <= 0:
        raise RuntimeError("no session key %#x of %d bytes" % (alg, len(material)))
    return xkey, key


def openssl(*args, data=b""):
    return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout


def le(number, size):
    return number.to_bytes(size, "little")


def rsa_numbers(pem):
    """The numbers of a private key, parsed from `openssl rsa -text`."""
    text = openssl("rsa", "-in", pem, "-text", "-noout").decode()
    numbers = {}
    for name, hexdigits in re.findall(r"^(\w+):\s*\n((?:\s+[0-9a-f:]+\n)+)", text, re.M):
        numbers[name] = int(re.sub(r"[^0-9a-f]", "", hexdigits), 16)
    numbers["publicExponent"] = int(re.search(r"publicExponent: (\d+)", text).group(1))
    return numbers


def run_app(source, env=None):
    app = qthost_test.make_app({"main.py": textwrap.dedent(source)})
    return qthost_test.run_qthost(app, env=env)


class Diagnostics(unittest.TestCase):
    def test_lines_keep_their_place_among_python_output(self):
        result = run_app("""
            import _w32
            def main(argv):
                print("before")
                p = _w32.CreateCryptoProvider("", 1, "", 0xF0000000)
                x = _w32.CreatePrivateExponentOneKey(p, 0xA400)
                k = _w32.CreateKeyFromKeyMaterial(p, x, 0x6603, b"k" * 24)
                _w32.BlockEncryptData(k, b"0123456789", None, bytearray(16))
                print("after")
            """)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "before\ndwBitLen(1024)\ndwSize(101)\ndwCipherTextLen(16)after\n")

    def test_algorithm_search_prints_one_line_per_record(self):
        rows = [  # (name, provider, type, algorithm, records examined, found)
            ("first of the Base list", BASE, 1, CALG_RC2, 1, 1),
            ("3DES is not in the Base list", BASE, 1, CALG_3DES, 13, 0),
            ("3DES in the Enhanced list", ENHANCED, 1, CALG_3DES, 5, 1),
            ("AES-256 last of the AES list", AES, 24, CALG_AES_256, 20, 1),
        ]
        for name, prov_name, kind, alg, lines, found in rows:
            with self.subTest(name):
                result, printed = captured(_w32.IsAlgorithSupported, provider(prov_name, kind), alg)
                self.assertEqual(result, found)
                self.assertEqual(printed, "sizeof(PROV_ENUMALGS_EX): 88\n" * lines +
                                 ("" if found else "isAlgorithSupported 0"))


class Providers(unittest.TestCase):
    def test_new_keyset_on_an_existing_container_opens_it(self):
        first = _w32.CreateCryptoProvider(ENHANCED, 1, "existing", NEWKEYSET)
        again = _w32.CreateCryptoProvider(ENHANCED, 1, "existing", NEWKEYSET)
        self.assertGreater(first, 0)
        self.assertGreater(again, 0)
        self.assertNotEqual(first, again)
        self.assertEqual(_w32.CryptReleaseContext(again, 0), 1)
        self.assertEqual(_w32.CryptReleaseContext(again, 0), 0, "released twice")

    def test_retry_keeps_the_machine_keyset(self):
        # Only a machine container of this name exists: the retry must open it, not the user's.
        self.assertGreater(_w32.CreateCryptoProvider(ENHANCED, 1, "machine only", NEWKEYSET | MACHINE_KEYSET), 0)
        self.assertGreater(_w32.CreateCryptoProvider(ENHANCED, 1, "machine only", NEWKEYSET | MACHINE_KEYSET), 0)
        self.assertEqual(_w32.CreateCryptoProvider(ENHANCED, 1, "machine only", 0), 0)

    def test_containers_persist_across_processes(self):
        result = run_app("""
            import _w32
            def main(argv):
                print(_w32.CreateCryptoProvider("", 1, "made by a child", 8) > 0)
            """)
        self.assertEqual(result.stdout, "True\n", result.stderr)
        self.assertGreater(_w32.CreateCryptoProvider("", 1, "made by a child", 0), 0)
        self.assertEqual(_w32.CreateCryptoProvider("", 1, "never made", 0), 0)

    def test_key_parameters(self):
        prov = provider(AES, 24)
        rows = [  # (algorithm, material bytes, KP_KEYLEN, KP_BLOCKLEN)
            (CALG_DES, 8, 64, 64), (CALG_3DES_112, 16, 128, 64), (CALG_3DES, 24, 192, 64),
            (CALG_AES_128, 16, 128, 128), (CALG_AES_256, 32, 256, 128), (CALG_RC4, 16, 128, 0),
        ]
        for alg, size, keylen, blocklen in rows:
            with self.subTest(hex(alg)):
                xkey, key = session_key(prov, alg, b"m" * size)
                self.assertEqual(_w32.GetKeySize(key), keylen)
                self.assertEqual(_w32.GetKeyDWordParam(key, KP_BLOCKLEN), blocklen)
                self.assertEqual(_w32.GetKeyDWordParam(key, KP_ALGID), alg)
        self.assertEqual(_w32.GetKeySize(xkey), 1024)
        self.assertEqual(captured(_w32.GetKeyDWordParam, key, 1), (0, "CryptGetKeyParam KP_KEYLEN failure\n"))


class Interop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pem = os.path.join(TMP, "key.pem")
        cls.pub_pem = os.path.join(TMP, "pub.pem")
        openssl("genrsa", "-out", cls.pem, "1024")
        openssl("rsa", "-in", cls.pem, "-pubout", "-out", cls.pub_pem)
        cls.n = rsa_numbers(cls.pem)

    def import_keys(self, prov):
        n = self.n
        private = quiet(_w32.CreateRsaPrivateKey, prov, 1024, le(n["modulus"], 128), n["publicExponent"],
                        le(n["privateExponent"], 128), le(n["prime1"], 64), le(n["prime2"], 64),
                        le(n["exponent1"], 64), le(n["exponent2"], 64), le(n["coefficient"], 64))
        public = quiet(_w32.CreateRsaPublicKey, prov, 1024, le(n["modulus"], 128), n["publicExponent"])
        self.assertGreater(private, 0)
        self.assertGreater(public, 0)
        return private, public

    def test_rsa_with_openssl_pkeyutl(self):
        private, public = self.import_keys(provider())
        for name, key in (("public key", public), ("private key", private)):
            with self.subTest(name):
                out = bytearray(128)
                self.assertEqual(_w32.RsaEncryptData(key, b"attack at dawn", out), 128)
                plain = openssl("pkeyutl", "-decrypt", "-inkey", self.pem, "-pkeyopt", "rsa_padding_mode:pkcs1",
                                data=bytes(out))
                self.assertEqual(plain, b"attack at dawn")
        cipher = openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", self.pub_pem, data=b"from openssl")
        out = bytearray(128)
        self.assertEqual(_w32.RsaDecryptData(private, cipher, out), 12)
        self.assertEqual(bytes(out[:12]), b"from openssl")
        self.assertEqual(_w32.RsaDecryptData(public, cipher, bytearray(128)), 0, "no private key")
        self.assertEqual(_w32.RsaDecryptData(private, cipher[:-1], bytearray(128)), 0, "not the modulus length")
        self.assertEqual(_w32.RsaEncryptData(public, b"x" * 118, bytearray(128)), 0, "too long for PKCS #1")
        self.assertEqual(_w32.RsaEncryptData(public, b"x", bytearray(127)), 0, "shorter than the modulus")

    def test_block_ciphers_equal_openssl_enc(self):
        rows = [  # (name, provider, type, algorithm, key bytes, openssl cipher, extra openssl options)
            ("3DES-CBC", ENHANCED, 1, CALG_3DES, 24, "-des-ede3-cbc", []),
            ("AES-128-CBC", AES, 24, CALG_AES_128, 16, "-aes-128-cbc", []),
            ("AES-256-CBC", AES, 24, CALG_AES_256, 32, "-aes-256-cbc", []),
            ("DES-CBC", ENHANCED, 1, CALG_DES, 8, "-des-cbc", ["-provider", "legacy", "-provider", "default"]),
        ]
        material = bytes(range(7, 7 + 32))
        for name, prov_name, kind, alg, size, cipher, extra in rows:
            block = 16 if "AES" in name else 8
            for iv in (None, bytes(range(100, 100 + block))):
                for data in (b"0123456789", b"A" * 16, os.urandom(100)):
                    with self.subTest(name, iv=iv is not None, length=len(data)):
                        _, key = session_key(provider(prov_name, kind), alg, material[:size])
                        out = bytearray(len(data) + block)
                        n = quiet(_w32.BlockEncryptData, key, data, iv, out)
                        expected = openssl("enc", cipher, *extra, "-K", material[:size].hex(),
                                           "-iv", (iv or bytes(block)).hex(), data=data)
                        self.assertEqual(bytes(out[:n]), expected)
                        back = bytearray(n)
                        self.assertEqual(quiet(_w32.BlockDecryptData, key, bytes(out[:n]), iv, back), len(data))
                        self.assertEqual(bytes(back[:len(data)]), data)

    def test_session_key_material_round_trip(self):
        rows = [  # (name, provider, type, algorithm, material)
            ("3DES", ENHANCED, 1, CALG_3DES, os.urandom(24)),
            ("AES-256", AES, 24, CALG_AES_256, os.urandom(32)),
            ("RC4-40", ENHANCED, 1, CALG_RC4, os.urandom(5)),
            ("DES in the Base provider (512-bit default RSA)", BASE, 1, CALG_DES, os.urandom(8)),
        ]
        for name, prov_name, kind, alg, material in rows:
            with self.subTest(name):
                prov = provider(prov_name, kind)
                xkey, printed = captured(_w32.CreatePrivateExponentOneKey, prov, CALG_RSA_KEYX)
                self.assertEqual(printed, "dwBitLen(1024)\n")
                key = quiet(_w32.CreateKeyFromKeyMaterial, prov, xkey, alg, material)
                out = bytearray(len(material) + 8)
                self.assertEqual(_w32.GetKeyMaterialFromKey(prov, xkey, key, len(material), out), len(material))
                self.assertEqual(bytes(out[:len(material)]), material)
                self.assertEqual(bytes(out[len(material):]), bytes(8), "nothing written past the length")
                self.assertEqual(_w32.GetKeyMaterialFromKey(prov, xkey, key, len(material) + 1, out), 0,
                                 "padding is never handed out as material")
                part = bytearray(3)
                self.assertEqual(_w32.GetKeyMaterialFromKey(prov, xkey, key, 3, part), 3)
                self.assertEqual(bytes(part), material[-3:])


class Buffers(unittest.TestCase):
    def setUp(self):
        self.prov = provider(AES, 24)
        self.xkey, self.des3 = session_key(self.prov, CALG_3DES, b"k" * 24)

    def test_space_needed_follows_the_key(self):
        _, aes = session_key(self.prov, CALG_AES_128, b"a" * 16)
        _, rc4 = session_key(self.prov, CALG_RC4, b"r" * 16)
        rows = [  # (name, key, data length, space needed)
            ("3DES 10", self.des3, 10, 16), ("3DES 16", self.des3, 16, 24),
            ("AES 10", aes, 10, 16), ("AES 16", aes, 16, 32), ("RC4 10", rc4, 10, 10),
        ]
        for name, key, length, needed in rows:
            with self.subTest(name):
                short = bytearray(b"\x5a" * (needed - 1))
                result, printed = captured(_w32.BlockEncryptData, key, b"d" * length, None, short)
                self.assertEqual(result, -1)
                self.assertEqual(printed, "dwBufferSize(%d) %d\n" % (needed - 1, needed))
                self.assertEqual(short, bytearray(b"\x5a" * (needed - 1)), "buffer unchanged")
                result, printed = captured(_w32.BlockEncryptData, key, b"d" * length, None, bytearray(needed))
                self.assertEqual((result, printed), (needed, "dwCipherTextLen(%d)" % needed))

    def test_iv_is_set_then_kept(self):
        iv = b"12345678"
        out = bytearray(16)
        result, printed = captured(_w32.BlockEncryptData, self.des3, b"0123456789", iv, out)
        self.assertEqual((result, printed), (16, "x: 8 8\ndwCipherTextLen(16)"))
        again = bytearray(16)
        self.assertEqual(quiet(_w32.BlockEncryptData, self.des3, b"0123456789", None, again), 16)
        self.assertEqual(again, out, "IV None keeps the key's IV")
        self.assertEqual(captured(_w32.BlockEncryptData, self.des3, b"0123456789", b"1234", out),
                         (0, "x: 4 8\n"))

    def test_bad_padding_and_rejected_keys(self):
        result, printed = captured(_w32.BlockDecryptData, self.des3, b"\x01" * 16, None, bytearray(16))
        self.assertEqual((result, printed), (0, "CryptDecrypt failure: 80090005"))
        self.assertEqual(quiet(_w32.BlockDecryptData, self.des3, b"\x01" * 16, None, bytearray(15)), -1)
        result, printed = captured(_w32.CreateRsaPrivateKey, self.prov, 512, b"\x02" * 64, 65537,
                                   b"\x01" * 64, b"\x03" * 32, b"\x05" * 32, b"\x01", b"\x01", b"\x01")
        self.assertEqual(result, NTE_BAD_DATA, "the provider's error code, negative")
        self.assertEqual(printed, "Error importing RSA key 1: 80090005")

    def test_output_must_be_writable(self):
        for out in (bytes(16), "x" * 16, 16, None):
            with self.subTest(type(out).__name__):
                with self.assertRaises(TypeError):
                    _w32.BlockEncryptData(self.des3, b"0123456789", None, out)
        view = memoryview(bytearray(32))[8:24]
        self.assertEqual(quiet(_w32.BlockEncryptData, self.des3, b"0123456789", None, view), 16)

    def test_size_checks_come_before_the_key(self):
        rows = [
            (_w32.BlockEncryptData, ("no key", b"", None, bytearray(8)), "obj2 <= 0"),
            (_w32.BlockEncryptData, ("no key", b"x", b"", bytearray(8)), "arg4 && obj4 <= 0"),
            (_w32.BlockDecryptData, ("no key", b"x", None, bytearray(0)), "obj5 <= 0"),
            (_w32.RsaEncryptData, ("no key", b"", bytearray(8)), "obj2 <= 0"),
            (_w32.RsaDecryptData, ("no key", b"x", bytearray(0)), "obj4 <= 0"),
        ]
        for fn, args, message in rows:
            with self.subTest(message, fn=fn.__name__):
                with self.assertRaisesRegex(ValueError, "^%s$" % re.escape(message)):
                    fn(*args)


class Random(unittest.TestCase):
    def test_counts(self):
        for count in (1, 16, 4095):
            self.assertEqual(len(_w32.Win32CryptGenRandom(count)), count)
        self.assertNotIn(0, _w32.Win32CryptGenNonZeroRandom(4095))
        self.assertIsInstance(_w32.Win32CryptGenRandom(4), bytes)
        for fn in (_w32.Win32CryptGenRandom, _w32.Win32CryptGenNonZeroRandom):
            for count, message in ((4096, "arg0 >= sizeof(buffer)"), (-1, "arg0 >= sizeof(buffer)"),
                                   (0, "arg0 <= 0")):
                with self.subTest(fn.__name__, count=count):
                    with self.assertRaisesRegex(ValueError, "^%s$" % re.escape(message)):
                        fn(count)


class Protect(unittest.TestCase):
    def setUp(self):
        self.assertEqual(_w32.InitializeCryptoProtectData(), 1)

    def test_entry_points_must_be_initialised_first(self):
        result = run_app("""
            import _w32
            def main(argv):
                print(_w32.Win32CryptProtectData(b"x", b""), _w32.InitializeCryptoProtectData(),
                      _w32.Win32CryptProtectData(b"x", b"") is not None)
            """)
        self.assertEqual(result.stdout, "None 1 True\n", result.stderr)

    def test_round_trip_and_every_kind_of_damage(self):
        blob = _w32.Win32CryptProtectData(b"the secret", b"entropy")
        self.assertIsInstance(blob, bytes)
        self.assertEqual(_w32.Win32CryptUnprotectData(blob, b"entropy"), b"the secret")
        self.assertIsNone(_w32.Win32CryptUnprotectData(blob, b"Entropy"))
        self.assertIsNone(_w32.Win32CryptUnprotectData(blob, b""))
        self.assertIsNone(_w32.Win32CryptUnprotectData(blob[:-1], b"entropy"))
        self.assertIsNone(_w32.Win32CryptUnprotectData(b"", b"entropy"))
        for i in range(len(blob)):
            flipped = bytearray(blob)
            flipped[i] ^= 0x80
            self.assertIsNone(_w32.Win32CryptUnprotectData(bytes(flipped), b"entropy"), "byte %d" % i)
        empty = _w32.Win32CryptProtectData(b"no entropy", b"")
        self.assertEqual(_w32.Win32CryptUnprotectData(empty, b""), b"no entropy")
        self.assertIsNone(_w32.Win32CryptProtectData(b"x" * 4096, b""), "blob longer than 4096 bytes")

    def test_another_master_key_fails(self):
        blob_file = os.path.join(TMP, "blob")
        with open(blob_file, "wb") as f:
            f.write(_w32.Win32CryptProtectData(b"mine", b""))
        source = """
            import _w32
            def main(argv):
                _w32.InitializeCryptoProtectData()
                print(_w32.Win32CryptUnprotectData(open(%r, "rb").read(), b""))
            """ % blob_file
        same = run_app(source)
        other = run_app(source, env={"XDG_DATA_HOME": os.path.join(TMP, "another user")})
        self.assertEqual(same.stdout, "b'mine'\n", same.stderr)
        self.assertEqual(other.stdout, "None\n", other.stderr)


# Every function of this area with the number of arguments it takes.
ARITY = {
    "CreateCryptoProvider": 4, "CryptReleaseContext": 2, "CreatePrivateExponentOneKey": 2,
    "CreateKeyFromKeyMaterial": 4, "GetKeyMaterialFromKey": 5, "CreateRsaPublicKey": 4,
    "CreateRsaPrivateKey": 10, "CryptDestroyKey": 1, "GetKeyDWordParam": 2, "GetKeySize": 1,
    "IsAlgorithSupported": 2, "BlockEncryptData": 4, "BlockDecryptData": 4, "RsaEncryptData": 3,
    "RsaDecryptData": 3, "Win32CryptGenRandom": 1, "Win32CryptGenNonZeroRandom": 1,
    "InitializeCryptoProtectData": 0, "Win32CryptProtectData": 2, "Win32CryptUnprotectData": 2,
}


class BadInput(unittest.TestCase):
    """Refused arguments raise; forged, freed and absurd ones give failure results. Nothing crashes."""

    def test_wrong_argument_counts(self):
        for name, arity in ARITY.items():
            for count in {max(arity - 1, 0), arity + 1} - {arity}:
                with self.subTest(name, count=count):
                    with self.assertRaises(TypeError):
                        getattr(_w32, name)(*([1] * count))

    def test_wrong_types(self):
        prov = provider()
        rows = [
            ("CreateCryptoProvider", (ENHANCED, "1", "", 0)),
            ("CreateCryptoProvider", (1, 1, "", 0)),
            ("CryptDestroyKey", ("_01000000_p_void",)),
            ("GetKeySize", (None,)),
            ("BlockEncryptData", (1, 5, None, bytearray(8))),
            ("BlockEncryptData", (1, b"x", 5, bytearray(8))),
            ("RsaEncryptData", (1, b"x", b"immutable")),
            ("GetKeyMaterialFromKey", (prov, 1, 1, 8, b"immutable")),
            ("CreateRsaPublicKey", (prov, 1024, 12345, 3)),
            ("CreateRsaPrivateKey", (prov, 1024, b"", 3, b"", b"", b"", b"", b"", None)),
            ("Win32CryptGenRandom", ("8",)),
            ("Win32CryptProtectData", (None, b"")),
        ]
        for name, args in rows:
            with self.subTest(name, args=args):
                with self.assertRaises(TypeError):
                    quiet(getattr(_w32, name), *args)

    def test_forged_freed_and_absurd_values(self):
        prov = provider(AES, 24)
        xkey, key = session_key(prov, CALG_AES_128, b"k" * 16)
        freed = session_key(prov, CALG_AES_128, b"f" * 16)[1]
        self.assertEqual(_w32.CryptDestroyKey(freed), 1)
        released = provider()
        self.assertEqual(_w32.CryptReleaseContext(released, 0), 1)
        big, material = bytearray(64), bytearray(64)
        rows = [  # (name, args, expected result)
            ("CryptDestroyKey", (freed,), 0),
            ("CryptDestroyKey", (0x12345678,), 0),
            ("CryptDestroyKey", (prov,), 0),
            ("CryptDestroyKey", (-1,), 0),
            ("CryptReleaseContext", (key, 0), 0),
            ("CryptReleaseContext", (prov, 5), 0),
            ("GetKeySize", (freed,), 0),
            ("GetKeyDWordParam", (key, 0xFFFFFFFF), 0),
            ("IsAlgorithSupported", (released, CALG_3DES), 0),
            ("BlockEncryptData", (freed, b"x" * 10, None, big), 0),
            ("BlockEncryptData", (prov, b"x" * 10, None, big), 0),
            ("BlockDecryptData", (freed, b"x" * 16, None, big), 0),
            ("BlockEncryptData", (key, b"x" * 10, b"short", big), 0),
            ("RsaEncryptData", (key, b"x", bytearray(64)), 16),  # the CryptoAPI call takes any key
            ("RsaEncryptData", (freed, b"x", big), 0),
            ("RsaDecryptData", (0, b"x" * 128, bytearray(128)), 0),
            ("RsaDecryptData", (xkey, b"x" * 200, bytearray(128)), 0),
            ("CreatePrivateExponentOneKey", (released, CALG_RSA_KEYX), 0),
            ("CreatePrivateExponentOneKey", (prov, CALG_3DES), 0),
            ("CreateKeyFromKeyMaterial", (prov, freed, CALG_3DES, b"x" * 24), 0),
            ("CreateKeyFromKeyMaterial", (prov, xkey, CALG_3DES, b"x" * 126), 0),
            ("CreateKeyFromKeyMaterial", (prov, xkey, CALG_3DES, b"x" * 2000), 0),
            ("CreateKeyFromKeyMaterial", (prov, xkey, 0x1234, b"x" * 24), 0),
            ("CreateKeyFromKeyMaterial", (prov, key, CALG_3DES, b"x" * 24), 0),
            ("GetKeyMaterialFromKey", (prov, xkey, key, -1, material), 0),
            ("GetKeyMaterialFromKey", (prov, xkey, key, 0x7FFFFFFF, material), 0),
            ("GetKeyMaterialFromKey", (prov, xkey, key, 17, material), 0),
            ("GetKeyMaterialFromKey", (prov, freed, key, 16, material), 0),
            ("GetKeyMaterialFromKey", (prov, xkey, xkey, 16, material), 0),
            ("CreateRsaPublicKey", (prov, 0x7FFFFFFF, b"\x01", 3), 0),
            ("CreateRsaPublicKey", (prov, -8, b"\x01", 3), 0),
            ("CreateRsaPublicKey", (prov, 0, b"", 3), 0),
            ("CreateRsaPublicKey", (prov, 1024, b"\x01" * 129, 3), 0),
            ("CreateRsaPublicKey", (released, 1024, b"\x01" * 128, 3), 0),
            ("CreateRsaPrivateKey", (prov, -16, b"", 3, b"", b"", b"", b"", b"", b""), 0),
            ("CreateRsaPrivateKey", (prov, 8192, b"", 3, b"", b"", b"", b"", b"", b""), 0),
            ("CreateRsaPrivateKey", (prov, 1024, b"\x01" * 129, 3, b"", b"", b"", b"", b"", b""), 0),
            ("CreateCryptoProvider", ("No Such Provider", 1, "", VERIFYCONTEXT), 0),
            ("CreateCryptoProvider", (ENHANCED, 1, "x" * 300, NEWKEYSET), 0),
            ("CreateCryptoProvider", (ENHANCED, -1, "", -1), 0),
        ]
        for name, args, expected in rows:
            with self.subTest(name, args=[a if not isinstance(a, (bytes, bytearray)) or len(a) < 9 else len(a)
                                          for a in args]):
                self.assertEqual(quiet(getattr(_w32, name), *args), expected)
        self.assertEqual(bytes(material), bytes(64), "a refused material read writes nothing")

    def test_integer_limits(self):
        for value in (2 ** 32, -2 ** 31 - 1, 2 ** 64):
            with self.subTest(value=value):
                with self.assertRaises(OverflowError):
                    _w32.GetKeySize(value)
                with self.assertRaises(OverflowError):
                    _w32.Win32CryptGenRandom(value)


def main(argv):
    qthost_test.run(argv)
