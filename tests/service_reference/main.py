"""doc/services.md against the built modules: the functions it describes are
the modules' own, with the number of arguments each takes, and the example of
every group runs as written (the TLS ones against real peers on 127.0.0.1)."""
import os
import re
import socket
import ssl
import sys
import threading
import unittest

import qthost_test

sys.path.insert(0, os.path.join(qthost_test.SOURCE_DIR, "tests", "w32ssl"))
import tlspeers  # noqa: E402  (points the certificate stores at a folder of its own)

PKI = tlspeers.Pki()
os.environ["QTHOST_TLS_CA_FILE"] = PKI.ca
SERVER_CERT, SERVER_KEY = PKI.issue("server", "/C=DE/O=Test, Inc./CN=localhost")
tlspeers.install(SERVER_CERT, SERVER_KEY, "server")

import _w32  # noqa: E402
import _w32ssl  # noqa: E402

with open(os.path.join(qthost_test.SOURCE_DIR, "doc", "services.md"), encoding="utf-8") as f:
    REFERENCE = f.read()


def described():
    """(module, name, argument count) of every function the reference describes."""
    out = []
    for section in re.split(r"^## ", REFERENCE, flags=re.M)[1:]:
        module = section.split("\n", 1)[0].strip()
        for name, args in re.findall(r"^#### `(\w+)\(([^)]*)\)", section, re.M):
            out.append((module, name, len([a for a in args.split(",") if a.strip()])))
    return out


def examples():
    """{group title: the code of its example}."""
    out = {}
    for group in re.split(r"^### ", REFERENCE, flags=re.M)[1:]:
        title = group.split("\n", 1)[0].strip()
        code = re.findall(r"^```python\n(.*?)^```$", group, re.M | re.S)
        if code:
            out[title] = "\n".join(code)
    return out


def run_example(title):
    namespace = {"__name__": "example"}
    exec(compile(examples()[title], f"doc/services.md: {title}", "exec"), namespace)
    return namespace


class Functions(unittest.TestCase):
    def test_every_function_of_both_modules_once(self):
        modules = {"_w32": _w32, "_w32ssl": _w32ssl}
        listed = {(m, n) for m, n, _ in described()}
        self.assertEqual(len(listed), len(described()))
        own = {(m, n) for m, module in modules.items() for n in dir(module)
               if callable(getattr(module, n)) and not n.startswith("__")}
        self.assertEqual(sorted(own - listed), [])
        self.assertEqual(sorted(listed - own), [])

    def test_argument_counts(self):
        # One argument too many is refused by the argument parser before the
        # function does anything, and its message tells how many it takes.
        words = {"no": 0, "one": 1}
        wrong = []
        for module, name, count in described():
            function = getattr(sys.modules[module], name)
            with self.assertRaises(TypeError, msg=name) as caught:
                function(*[None] * (count + 1))
            m = re.search(r"takes (?:exactly )?(\d+|one|no) argument", str(caught.exception))
            self.assertIsNotNone(m, f"{name}: {caught.exception}")
            takes = words.get(m.group(1)) if m.group(1) in words else int(m.group(1))
            if takes != count:
                wrong.append((name, count, takes))
        self.assertEqual(wrong, [])


class Examples(unittest.TestCase):
    """Each group's example, as the reference writes it."""

    def test_plain_examples(self):
        # (group, {name the example binds: what it holds once run})
        rows = [
            ("Providers, keys and ciphers", {"m": 10, "plain": b"0123456789"}),
            ("Random bytes and data protection", {"ready": 1, "opened": b"my password", "refused": None,
                                                  "length": 16}),
            ("Registry, shortcuts and start-up", {"colour": "blue", "missing": None}),
            ("Windows and system", {"times": None, "error": 2, "is_text": True}),
            ("Idle detection", {}),
            ("Security library and credentials", {"loaded": 1, "made": True}),
        ]
        derived = {"plain": lambda ns: bytes(ns["opened"][:ns["m"]]), "length": lambda ns: len(ns["token"]),
                   "is_text": lambda ns: isinstance(ns["temp"], str), "made": lambda ns: ns["cred"] is not None}
        for title, want in rows:
            with self.subTest(title):
                ns = run_example(title)
                self.assertEqual({k: derived[k](ns) if k in derived else ns[k] for k in want}, want)
        # The registry example removes what it wrote.
        self.assertIsNone(_w32.Win32RegQueryStringValue(1, "Software\\Example\\Notes", "Colour"))

    def test_client_handshake_and_certificates(self):
        handshake = run_example("Handshakes and shutdown")
        identity = run_example("Certificates")
        self.assertEqual(_w32ssl.LoadSecurityLibrary(), 1)
        cred = _w32ssl.Win32CreateClientCredentials("", 0, 0, 0)
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY)
        try:
            sock, ctx = handshake["client_handshake"]("localhost", peer.port, cred)
            self.assertIsNotNone(ctx)
            subject, exponent, modulus = identity["server_identity"](ctx)
            self.assertIn("CN=localhost", subject)
            self.assertEqual((exponent, modulus.bit_length()), (65537, 2048))
            self.assertEqual(_w32ssl.Win32DisconnectFromServer(sock.fileno(), cred, ctx), 0)
            sock.close()
            _w32ssl.DeleteThenFreeSecurityContext(ctx)
        finally:
            peer.close()
            _w32ssl.DeleteThenFreeCredentialsHandle(cred)

    def test_server_handshake(self):
        handshake = run_example("Handshakes and shutdown")
        self.assertEqual(_w32ssl.LoadSecurityLibrary(), 1)
        cred = _w32ssl.Win32CreateServerCredentials(0, 0, "localhost", 0)
        self.assertIsNotNone(cred)
        listener = socket.create_server(("127.0.0.1", 0))
        client = ssl.create_default_context(cafile=PKI.ca)
        seen = {}

        def connect():
            with socket.create_connection(listener.getsockname(), timeout=20) as raw:
                with client.wrap_socket(raw, server_hostname="localhost") as tls:
                    seen["version"] = tls.version()

        thread = threading.Thread(target=connect)
        thread.start()
        sock, _ = listener.accept()
        try:
            ctx, kept = handshake["server_handshake"](sock, cred)
            thread.join(20)
            self.assertIn(seen.get("version"), ("TLSv1.2", "TLSv1.3"))
            _w32ssl.DeleteThenFreeSecurityContext(ctx)
        finally:
            sock.close()
            listener.close()
            _w32ssl.DeleteThenFreeCredentialsHandle(cred)

    def test_fetch(self):
        fetch = run_example("Records and crypto buffers")["fetch"]
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-www")
        try:
            reply = fetch("localhost", peer.port, b"GET / HTTP/1.0\r\n\r\n")
        finally:
            peer.close()
        self.assertTrue(reply.startswith(b"HTTP/1.0 200 ok"), reply[:200])
        self.assertIn(b"</HTML>", reply.upper())

    def test_echo(self):
        handshake = run_example("Handshakes and shutdown")
        echo = run_example("Records and crypto buffers")["echo"]
        self.assertEqual(_w32ssl.LoadSecurityLibrary(), 1)
        cred = _w32ssl.Win32CreateServerCredentials(0, 0, "localhost", 0)
        self.assertIsNotNone(cred)
        listener = socket.create_server(("127.0.0.1", 0))
        client = ssl.create_default_context(cafile=PKI.ca)
        sent = bytes(range(256)) * 700  # several records, more than one call's 64 KiB
        heard = bytearray()

        def talk():
            with socket.create_connection(listener.getsockname(), timeout=20) as raw:
                with client.wrap_socket(raw, server_hostname="localhost") as tls:
                    tls.sendall(sent)
                    while len(heard) < len(sent):
                        chunk = tls.recv(65536)
                        if not chunk:
                            break
                        heard.extend(chunk)
                    tls.unwrap()

        thread = threading.Thread(target=talk)
        thread.start()
        sock, _ = listener.accept()
        try:
            sock.settimeout(20)
            ctx, kept = handshake["server_handshake"](sock, cred)
            echo(sock, cred, ctx, kept)
            thread.join(20)
            self.assertEqual(bytes(heard), sent)
        finally:
            sock.close()
            listener.close()
            _w32ssl.DeleteThenFreeCredentialsHandle(cred)


def main(argv):
    qthost_test.run(argv)
