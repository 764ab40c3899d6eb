"""_w32ssl against real TLS peers on 127.0.0.1: openssl s_server / s_client and
Python's ssl module, with a test CA made here."""
import base64
import itertools
import os
import socket
import ssl
import struct
import subprocess
import threading
import time
import unittest

import qthost_test
import tlspeers

PKI = tlspeers.Pki()
os.environ["QTHOST_TLS_CA_FILE"] = PKI.ca  # read once, when the trust store is first needed

import _w32ssl as m  # noqa: E402

SEC_E_INCOMPLETE_MESSAGE = -0x7FF6FCE8  # 0x80090318
SERVER_SUBJECT = "/C=DE/O=Test, Inc./CN=localhost"
SERVER_CERT, SERVER_KEY = PKI.issue("server", SERVER_SUBJECT)
tlspeers.install(SERVER_CERT, SERVER_KEY, "server")
tlspeers.install(*PKI.issue("client", "/O=Clients/CN=client.test", hosts=()), "client")
SP_PROT = {"tls1_2": (0x400, 0x800), "tls1_3": (0x1000, 0x2000)}  # (server bit, client bit)


def setUpModule():
    # (qthost runs optimised: assert statements would vanish)
    if m.LoadSecurityLibrary() != 1:
        raise RuntimeError("LoadSecurityLibrary failed")


def records(data):
    """The (type, body length) of each TLS record in `data`, which must be whole records."""
    out, at = [], 0
    while at < len(data):
        kind, length = data[at], struct.unpack(">H", data[at + 3:at + 5])[0]
        out.append((kind, length))
        at += 5 + length
    if at != len(data):
        raise AssertionError("not whole records")
    return out


class Connection:
    """An established _w32ssl context with its sizes and two crypto buffers."""

    def __init__(self, ctx, cred):
        self.ctx, self.cred = ctx, cred
        self.sizes = m.GetSSLStreamSizes(ctx)
        self.out = m.AllocCryptoBuffer(ctx, self.sizes)
        self.inb = m.AllocCryptoBuffer(ctx, self.sizes)

    def encrypt(self, data):
        return m.EncryptSchannelData(self.ctx, data, self.sizes, self.out)

    def decrypt(self, data):
        return m.DecryptSchannelData(self.ctx, data, self.inb)

    def free(self):
        m.FreeCryptoBuffer(self.out)
        m.FreeCryptoBuffer(self.inb)
        m.FreeSSLStreamSizes(self.sizes)
        m.DeleteThenFreeSecurityContext(self.ctx)
        m.DeleteThenFreeCredentialsHandle(self.cred)


def receive_until(conn, sock, wanted):
    got = b""
    while wanted not in got:
        data = sock.recv(65536)
        if not data:
            raise AssertionError(f"connection closed before {wanted!r}; got {got!r}")
        plain = conn.decrypt(data)
        if plain is None:
            raise AssertionError(f"close_notify before {wanted!r}; got {got!r}")
        got += plain
    return got


def client_handshake(port, name="localhost", protocols=0):
    sock = tlspeers.connect(port)
    cred = m.Win32CreateClientCredentials("", protocols, 0, 0)
    ctx = m.Win32PerformClientHandshake(sock.fileno(), cred, name)
    return sock, cred, ctx


class ClientAgainstOpensslServer(unittest.TestCase):
    def test_handshake_data_both_ways_and_close(self):
        for version in ("tls1_2", "tls1_3"):
            with self.subTest(version):
                peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-" + version)
                self.addCleanup(peer.close)
                sock, cred, ctx = client_handshake(peer.port)
                self.addCleanup(sock.close)
                self.assertIsNotNone(ctx)
                conn = Connection(ctx, cred)
                self.assertEqual(m.GetSSLConnectionParameter(ctx, 0), SP_PROT[version][1])
                self.assertIn(m.GetSSLConnectionParameter(ctx, 1), (0x660E, 0x6610))  # AES-128/256
                self.assertIn(m.GetSSLConnectionParameter(ctx, 2), (128, 256))
                self.assertEqual(m.GetSSLConnectionParameter(ctx, 5), -1)
                self.assertEqual(m.GetCertificateSubject(ctx, 1), 'C=DE, O="Test, Inc.", CN=localhost')
                self.assertIsNone(m.GetCertificateSubject(ctx, 0))  # no local certificate
                sock.sendall(conn.encrypt(b"ping from qthost\n"))
                peer.wait_for("ping from qthost")
                peer.send("pong from s_server\n")
                self.assertIn(b"pong from s_server", receive_until(conn, sock, b"pong"))
                peer.send("Q\n")  # s_server drops the connection without a close_notify
                while data := sock.recv(65536):
                    self.assertEqual(conn.decrypt(data), b"")
                self.assertEqual(conn.decrypt(b""), b"")  # a truncation is not an orderly close (None)
                conn.free()

    def test_refused_server_certificates(self):
        import _w32
        other = tlspeers.Pki("other")
        # The last error tells the application why (the service reference's words).
        UNTRUSTEDROOT, CN_NO_MATCH, EXPIRED = 0x800B0109, 0x800B010F, 0x800B0101
        cases = {
            "self-signed": (PKI.issue("selfsigned", "/CN=localhost", self_signed=True), "localhost", UNTRUSTEDROOT),
            "wrong host name": ((SERVER_CERT, SERVER_KEY), "www.example.org", CN_NO_MATCH),
            "empty host name": ((SERVER_CERT, SERVER_KEY), "", CN_NO_MATCH),
            "expired": (PKI.issue("expired", "/CN=localhost", expired=True), "localhost", EXPIRED),
            "unknown CA": (other.issue("stranger", "/CN=localhost"), "localhost", UNTRUSTEDROOT),
        }
        for name, ((cert, key), host, error) in cases.items():
            with self.subTest(name):
                peer = tlspeers.s_server(cert, key)
                self.addCleanup(peer.close)
                sock, cred, ctx = client_handshake(peer.port, host)
                last_error = _w32.GetLastError() & 0xFFFFFFFF
                sock.close()
                self.assertIsNone(ctx)
                self.assertEqual(hex(last_error), hex(error))
                m.DeleteThenFreeCredentialsHandle(cred)

    def test_weak_server_certificates_are_refused_as_pythons_ssl_refuses_them(self):
        # Signatures and keys are held to the platform's default security level,
        # as Python's ssl holds them; 1024-bit keys pass only on a TLS 1.0/1.1
        # connection (README). The servers run at level 0 to serve them.
        weak = ("-cipher", "DEFAULT:@SECLEVEL=0")
        legacy = 0x80 | 0x800 | 0x2000  # TLS 1.0, 1.2 and 1.3
        cases = [
            # name, issue() arguments, server version, client protocols, accepted, Python's ssl accepts
            ("SHA-256, 2048-bit key", {}, "tls1_2", 0, True, True),
            ("MD5 signature, TLS 1.2", {"digest": "md5"}, "tls1_2", 0, False, False),
            ("MD5 signature, TLS 1.3", {"digest": "md5"}, "tls1_3", 0, False, False),
            ("SHA-1 signature, TLS 1.2", {"digest": "sha1"}, "tls1_2", 0, False, False),
            ("SHA-1 signature, TLS 1.3", {"digest": "sha1"}, "tls1_3", 0, False, False),
            ("1024-bit key, TLS 1.2", {"bits": 1024}, "tls1_2", 0, False, False),
            ("1024-bit key, TLS 1.3", {"bits": 1024}, "tls1_3", 0, False, False),
            ("1024-bit key, TLS 1.0 enabled, TLS 1.2 server", {"bits": 1024}, "tls1_2", legacy, False, None),
            ("1024-bit key, TLS 1.0 enabled, TLS 1.0 server", {"bits": 1024}, "tls1", legacy, True, None),
            ("SHA-1 signature, TLS 1.0 enabled", {"digest": "sha1"}, "tls1_2", legacy, False, None),
            ("MD5 signature, TLS 1.0 enabled", {"digest": "md5"}, "tls1_2", legacy, False, None),
        ]
        issued = {}
        for name, issue, version, protocols, accepted, python_accepts in cases:
            with self.subTest(name):
                key = tuple(sorted(issue.items()))
                if key not in issued:
                    issued[key] = PKI.issue("weak" + str(len(issued)), "/CN=localhost", **issue)
                cert, key_file = issued[key]
                peer = tlspeers.s_server(cert, key_file, "-" + version, "-naccept", "2", *weak)
                self.addCleanup(peer.close)
                if python_accepts is not None:
                    context = ssl.create_default_context(cafile=PKI.ca)
                    try:
                        with socket.create_connection(("127.0.0.1", peer.port), timeout=15) as raw, \
                                context.wrap_socket(raw, server_hostname="localhost"):
                            python_verdict = True
                    except ssl.SSLError:
                        python_verdict = False
                    self.assertEqual(python_verdict, python_accepts, "Python's ssl")
                sock, cred, ctx = client_handshake(peer.port, protocols=protocols)
                self.addCleanup(sock.close)
                self.assertEqual(ctx is not None, accepted)
                if ctx:
                    Connection(ctx, cred).free()
                else:
                    m.DeleteThenFreeCredentialsHandle(cred)

    def test_old_versions_enabled_leave_tls_1_2_as_strict_as_the_defaults(self):
        # A DHE server with a 1024-bit group: refused on TLS 1.2 whatever else the credentials
        # enable, taken on TLS 1.0 (README); s_server's own 2048-bit group shows DHE itself is taken.
        group = os.path.join(tlspeers.ROOT, "dh1024.pem")
        with open(group, "w") as f:
            f.write(dh_parameters_pem(OAKLEY_GROUP_2))
        dhe_only = "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES128-SHA:@SECLEVEL=0"
        legacy = 0x80 | 0x800 | 0x2000  # TLS 1.0, 1.2 and 1.3
        cases = [
            # name, the 1024-bit group, server version, client protocols, accepted
            ("TLS 1.2, default credentials", True, "tls1_2", 0, False),
            ("TLS 1.2, TLS 1.0 enabled too", True, "tls1_2", legacy, False),
            ("TLS 1.0, TLS 1.0 enabled", True, "tls1", legacy, True),
            ("TLS 1.2, TLS 1.0 enabled too, 2048-bit group", False, "tls1_2", legacy, True),
        ]
        for name, weak, version, protocols, accepted in cases:
            with self.subTest(name):
                peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-" + version, "-cipher", dhe_only,
                                         *(("-dhparam", group) if weak else ()))
                self.addCleanup(peer.close)
                sock, cred, ctx = client_handshake(peer.port, protocols=protocols)
                self.addCleanup(sock.close)
                self.assertEqual(ctx is not None, accepted)
                if ctx:
                    self.assertEqual(m.GetSSLConnectionParameter(ctx, 0), 0x80 if version == "tls1" else 0x800)
                    Connection(ctx, cred).free()
                else:
                    m.DeleteThenFreeCredentialsHandle(cred)

    def test_client_hello_offers_no_sha1_signatures(self):
        SHA1_SIGNATURES = {0x0201, 0x0202, 0x0203}  # RSA, DSA and ECDSA with SHA-1
        for name, protocols, versions in (("default credentials", 0, {0x0303, 0x0304}),
                                          ("TLS 1.0 enabled too", 0x80 | 0x800 | 0x2000, {0x0301, 0x0302, 0x0303, 0x0304})):
            with self.subTest(name):
                listener = socket.create_server(("127.0.0.1", 0))
                self.addCleanup(listener.close)
                sock = tlspeers.connect(listener.getsockname()[1])
                self.addCleanup(sock.close)
                cred = m.Win32CreateClientCredentials("", protocols, 0, 0)
                self.addCleanup(m.DeleteThenFreeCredentialsHandle, cred)
                result = []
                thread = threading.Thread(
                    target=lambda: result.append(m.Win32PerformClientHandshake(sock.fileno(), cred, "localhost")))
                thread.start()
                listener.settimeout(15)
                server, _ = listener.accept()
                hello = b""
                while len(hello) < 5 or len(hello) < 5 + struct.unpack(">H", hello[3:5])[0]:
                    hello += server.recv(65536)
                server.close()  # the handshake ends there
                thread.join(20)
                self.assertEqual(result, [None])
                extensions = client_hello_extensions(hello)
                sigalgs = extensions[13]
                offered = {struct.unpack(">H", sigalgs[i:i + 2])[0] for i in range(2, len(sigalgs), 2)}
                self.assertTrue(offered)
                self.assertFalse(offered & SHA1_SIGNATURES, sorted(hex(x) for x in offered))
                supported = extensions[43]
                self.assertEqual({struct.unpack(">H", supported[i:i + 2])[0] for i in range(1, len(supported), 2)},
                                 versions)

    def test_server_name_with_a_nul_is_refused(self):
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY)
        self.addCleanup(peer.close)
        sock = tlspeers.connect(peer.port)
        self.addCleanup(sock.close)
        cred = m.Win32CreateClientCredentials("", 0, 0, 0)
        self.addCleanup(m.DeleteThenFreeCredentialsHandle, cred)
        for name in ("localhost\0.evil.test", b"localhost\0.evil.test"):
            with self.subTest(name=name), self.assertRaises(TypeError):
                m.Win32PerformClientHandshake(sock.fileno(), cred, name)

    def test_sockets_with_a_python_timeout(self):
        # settimeout makes the descriptor non-blocking: the handshake waits for
        # it within the timeout, and a silent peer ends it with WSAETIMEDOUT.
        import _w32
        silent = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(silent.close)
        WSAETIMEDOUT, WSAEWOULDBLOCK = 10060, 10035
        cases = [
            # name, server, timeout, handshake succeeds, last error, at least, at most (seconds)
            ("live server, 10 s", "s_server", 10, True, None, 0, 10),
            ("live server, 10 s, TLS 1.3", "s_server13", 10, True, None, 0, 10),
            ("silent peer, 0.5 s", "silent", 0.5, False, WSAETIMEDOUT, 0.45, 5),
            ("silent peer, timeout 0 (non-blocking)", "silent", 0.0, False, WSAEWOULDBLOCK, 0, 1),
        ]
        for name, server, timeout, succeeds, error, at_least, at_most in cases:
            with self.subTest(name):
                if server == "silent":
                    port = silent.getsockname()[1]
                else:
                    version = "-tls1_3" if server == "s_server13" else "-tls1_2"
                    peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, version)
                    self.addCleanup(peer.close)
                    port = peer.port
                sock = socket.create_connection(("127.0.0.1", port), timeout=10)
                self.addCleanup(sock.close)
                sock.settimeout(timeout)
                cred = m.Win32CreateClientCredentials("", 0, 0, 0)
                started = time.monotonic()
                ctx = m.Win32PerformClientHandshake(sock.fileno(), cred, "localhost")
                elapsed = time.monotonic() - started
                last_error = _w32.GetLastError()
                self.assertEqual(ctx is not None, succeeds)
                self.assertTrue(at_least <= elapsed < at_most, f"took {elapsed:.2f} s")
                if error is not None:
                    self.assertEqual(last_error, error)
                if ctx:
                    conn = Connection(ctx, cred)
                    sock.sendall(conn.encrypt(b"ping with a timeout\n"))
                    peer.wait_for("ping with a timeout")
                    conn.free()
                else:
                    m.DeleteThenFreeCredentialsHandle(cred)

    def test_client_certificates(self):
        # A server that asks for a certificate the credentials lack: Schannel says
        # SEC_I_INCOMPLETE_CREDENTIALS, and the handshake gives up.
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-Verify", "1", "-CAfile", PKI.ca)
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        sock.close()
        self.assertIsNone(ctx)
        m.DeleteThenFreeCredentialsHandle(cred)
        # With the certificate from the user's store (installed before the store was cached).
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-Verify", "1", "-CAfile", PKI.ca)
        self.addCleanup(peer.close)
        sock = tlspeers.connect(peer.port)
        self.addCleanup(sock.close)
        cred = m.Win32CreateClientCredentials("client.test", 0, 0, 0)
        ctx = m.Win32PerformClientHandshake(sock.fileno(), cred, "localhost")
        self.assertIsNotNone(ctx)
        self.assertEqual(m.GetCertificateSubject(ctx, 0), "O=Clients, CN=client.test")
        peer.wait_for("CN = client.test")
        Connection(ctx, cred).free()

    def test_address_as_server_name(self):
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY)
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port, "127.0.0.1")
        self.addCleanup(sock.close)
        self.assertIsNotNone(ctx)
        Connection(ctx, cred).free()

    def test_sends_server_name(self):
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-servername", "localhost", "-cert2", SERVER_CERT,
                                 "-key2", SERVER_KEY, "-servername_fatal")
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        self.addCleanup(sock.close)
        self.assertIsNotNone(ctx)
        peer.wait_for("Hostname in TLS extension: \"localhost\"")
        Connection(ctx, cred).free()

    def test_handshake_in_small_records(self):
        # The server's flight in 512-byte records arrives over many receives.
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-tls1_2", "-max_send_frag", "512")
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        self.addCleanup(sock.close)
        self.assertIsNotNone(ctx)
        conn = Connection(ctx, cred)
        peer.send("x" * 3000 + "\n")
        self.assertEqual(receive_until(conn, sock, b"x\n"), b"x" * 3000 + b"\n")
        conn.free()

    def test_renegotiation_request_and_key_update(self):
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-tls1_3")
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        self.addCleanup(sock.close)
        conn = Connection(ctx, cred)
        peer.wait_for("CIPHER is")  # s_server reads its commands once connected
        peer.send("k\n")  # a TLS 1.3 KeyUpdate: handled inside, not a renegotiation
        time.sleep(0.3)  # a separate read, or s_server takes both lines for data
        peer.send("after key update\n")
        self.assertIn(b"after key update", receive_until(conn, sock, b"after key update"))
        conn.free()

        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-tls1_2")
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        self.addCleanup(sock.close)
        conn = Connection(ctx, cred)
        peer.wait_for("CIPHER is")
        peer.send("r\n")  # HelloRequest
        with self.assertRaisesRegex(OSError, r"w32ssl DecryptSchannelData error \(\w{8}, fffffffc\)"):
            while True:
                conn.decrypt(sock.recv(65536))
        conn.free()

    def test_disconnect_sends_close_notify(self):
        peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY)
        self.addCleanup(peer.close)
        sock, cred, ctx = client_handshake(peer.port)
        self.addCleanup(sock.close)
        self.assertEqual(m.Win32DisconnectFromServer(sock.fileno(), cred, ctx), 0)
        peer.wait_for("DONE")
        Connection(ctx, cred).free()


def server_credentials(subject="localhost", protocols=0):
    cred = m.Win32CreateServerCredentials(protocols, 0, subject, 0)
    if cred is None:
        raise AssertionError(f"no server credentials for {subject!r}")
    return cred


def server_handshake(sock, cred):
    """Drives PerformServerHandShake over a connected socket; returns (ctx, leftover bytes)."""
    ctx = m.AllocSecurityContext()
    pending = b""
    while True:
        data = sock.recv(65536)
        if not data:
            raise AssertionError("client closed during the handshake")
        status, pending, out = m.PerformServerHandShake(cred, ctx, pending + data)
        if out:
            sock.sendall(out)
        if status == 0:
            return ctx, pending


class ServerAgainstPeers(unittest.TestCase):
    def test_openssl_client(self):
        for version in ("tls1_2", "tls1_3"):
            with self.subTest(version):
                peer, sock = accept_peer(self, "openssl", lambda port: [
                    "s_client", "-connect", f"127.0.0.1:{port}", "-" + version, "-CAfile", PKI.ca,
                    "-verify_return_error", "-verify_hostname", "localhost", "-servername", "localhost"])
                cred = server_credentials()
                ctx, pending = server_handshake(sock, cred)
                conn = Connection(ctx, cred)
                peer.wait_for("Verify return code: 0 (ok)")
                self.assertEqual(m.GetSSLConnectionParameter(ctx, 0), SP_PROT[version][0])
                self.assertEqual(m.GetCertificateSubject(ctx, 0), 'C=DE, O="Test, Inc.", CN=localhost')
                self.assertIsNone(m.GetCertificateContext(ctx, 1))  # no client certificate
                sock.sendall(conn.encrypt(b"hello s_client\n"))
                peer.wait_for("hello s_client")
                peer.send("hello server\n")
                self.assertIn(b"hello server", (conn.decrypt(pending) or b"") + receive_until(conn, sock, b"server"))
                sock.sendall(m.GetServerSSLClosureMessage(cred, ctx))
                self.assertEqual(peer.proc.wait(timeout=15), 0)  # s_client ends on the close_notify
                conn.free()

    def test_default_suites_against_openssl_clients(self):
        # The package's defaults (cipher argument 0): forward-secret AEAD suites in the server's
        # order, as Python's ssl default server context has them (README).
        AES128, AES256 = 0x660E, 0x6610
        old = 0x40 | 0x400  # the server's TLS 1.0 and 1.2 bits
        cases = [
            # name, server protocols, s_client arguments, the cipher chosen (None: refused)
            ("ECDHE, AES-128-GCM", 0, ["-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"], AES128),
            ("ECDHE, AES-256-GCM", 0, ["-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384"], AES256),
            ("the server's order", 0,
             ["-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-GCM-SHA384"], AES256),
            ("the client's own defaults", 0, ["-tls1_2"], AES256),
            ("TLS 1.3", 0, ["-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384"], AES256),
            ("DHE, AES-128-GCM", 0, ["-tls1_2", "-cipher", "DHE-RSA-AES128-GCM-SHA256"], AES128),
            ("DHE, AES-256-GCM", 0, ["-tls1_2", "-cipher", "DHE-RSA-AES256-GCM-SHA384"], AES256),
            ("DHE, AES-CBC", 0, ["-tls1_2", "-cipher", "DHE-RSA-AES128-SHA:DHE-RSA-AES256-SHA256"], None),
            ("static RSA, AES-GCM", 0, ["-tls1_2", "-cipher", "AES128-GCM-SHA256:AES256-GCM-SHA384"], None),
            ("static RSA, AES-CBC", 0, ["-tls1_2", "-cipher", "AES128-SHA:AES256-SHA256"], None),
            ("ECDHE, AES-CBC with SHA-1", 0, ["-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA"], None),
            ("ECDHE, AES-CBC with SHA-256", 0, ["-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA256"], None),
            ("AES-CCM8", 0, ["-tls1_2", "-cipher", "AES128-CCM8:AES256-CCM8"], None),
            ("TLS 1.0 enabled, TLS 1.0: ECDHE, AES-CBC", old, ["-tls1", "-cipher", "ECDHE-RSA-AES128-SHA:@SECLEVEL=0"],
             AES128),
            ("TLS 1.0 enabled, TLS 1.0: DHE, AES-CBC", old, ["-tls1", "-cipher", "DHE-RSA-AES256-SHA:@SECLEVEL=0"],
             AES256),
            ("TLS 1.0 enabled, TLS 1.0: static RSA", old, ["-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0"], None),
            ("TLS 1.0 enabled, TLS 1.2: ECDHE, AES-CBC", old, ["-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA"], AES128),
            ("TLS 1.0 enabled, TLS 1.2: the server's order", old, ["-tls1_2", "-cipher",
             "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-GCM-SHA384"], AES256),
        ]
        for name, protocols, args, chosen in cases:
            with self.subTest(name):
                peer, sock = accept_peer(self, "openssl", lambda port: [
                    "s_client", "-connect", f"127.0.0.1:{port}", "-CAfile", PKI.ca, "-servername", "localhost",
                    *args])
                cred = server_credentials(protocols=protocols)
                self.addCleanup(m.DeleteThenFreeCredentialsHandle, cred)
                try:
                    ctx, _ = server_handshake(sock, cred)
                except OSError:
                    ctx = None
                self.assertEqual(ctx and m.GetSSLConnectionParameter(ctx, 1), chosen)
                if ctx:
                    m.DeleteThenFreeSecurityContext(ctx)

    def test_dhe_groups(self):
        rsa3072 = PKI.issue("rsa3072", "/CN=rsa3072.test", bits=3072)
        tlspeers.install(*rsa3072, "rsa3072")
        for subject, bits in (("localhost", 2048), ("rsa3072.test", 3072)):
            with self.subTest(subject):
                peer, sock = accept_peer(self, "openssl", lambda port: [
                    "s_client", "-connect", f"127.0.0.1:{port}", "-CAfile", PKI.ca, "-tls1_2",
                    "-cipher", "DHE-RSA-AES256-GCM-SHA384"])
                cred = server_credentials(subject)
                self.addCleanup(m.DeleteThenFreeCredentialsHandle, cred)
                ctx, _ = server_handshake(sock, cred)
                self.addCleanup(m.DeleteThenFreeSecurityContext, ctx)
                peer.wait_for(f"Server Temp Key: DH, {bits} bits")

    def test_python_client(self):
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        port = listener.getsockname()[1]
        result = {}

        def client():
            context = ssl.create_default_context(cafile=PKI.ca)
            with socket.create_connection(("127.0.0.1", port), timeout=20) as raw:
                with context.wrap_socket(raw, server_hostname="localhost") as tls:
                    result["subject"] = dict(x[0] for x in tls.getpeercert()["subject"])
                    tls.sendall(b"from python")
                    result["reply"] = tls.recv(100)
                    tls.unwrap()  # waits for our close_notify
                    result["closed"] = True

        thread = threading.Thread(target=client)
        thread.start()
        listener.settimeout(15)
        sock, _ = listener.accept()
        sock.settimeout(None)
        tlspeers.limit_receive(sock)
        cred = server_credentials()
        ctx, pending = server_handshake(sock, cred)
        conn = Connection(ctx, cred)
        got = conn.decrypt(pending) if pending else b""
        if b"from python" not in got:
            got += receive_until(conn, sock, b"from python")
        self.assertEqual(got, b"from python")
        sock.sendall(conn.encrypt(b"from qthost"))
        sock.sendall(m.GetServerSSLClosureMessage(cred, ctx))
        self.assertIsNone(receive_until_close(conn, sock))
        thread.join(20)
        sock.close()
        self.assertEqual(result, {"subject": {"countryName": "DE", "organizationName": "Test, Inc.",
                                              "commonName": "localhost"},
                                  "reply": b"from qthost", "closed": True})
        conn.free()

    def test_credentials_refused(self):
        cases = {
            "3DES server cipher": (0, 0x6603, "localhost"),
            "RC4 server cipher": (0, 0x6801, "localhost"),
            "SSL 3.0 only": (0x30, 0, "localhost"),
            "SSL 2.0 only": (0x0C, 0, "localhost"),
            "no such subject": (0, 0, "nobody.invalid"),
            "empty subject": (0, 0, ""),
        }
        for name, (protocols, cipher, subject) in cases.items():
            with self.subTest(name):
                self.assertIsNone(m.Win32CreateServerCredentials(protocols, cipher, subject, 0))
        self.assertIsNone(m.Win32CreateClientCredentials("", 0, 0x6801, 0))  # RC4
        self.assertIsNone(m.Win32CreateClientCredentials("", 0x30, 0, 0))  # SSL 3.0
        self.assertIsNone(m.Win32CreateClientCredentials("nobody.invalid", 0, 0, 0))

    def test_store_lookup(self):
        cert, key = PKI.issue("machine", "/O=Machine Org/CN=machine.test")
        tlspeers.install(cert, key, "machine", machine=True)
        open_cert, open_key = PKI.issue("readable", "/CN=readable.test")
        tlspeers.install(open_cert, open_key, "readable", mode=0o644)
        cases = [
            ("", 0, 0), ("localhost", 0, 1), ("LOCALHOST", 0, 1), ("Test, Inc", 0, 1), ("calho", 0, 1),
            ("localhost", 1, 0), ("machine.test", 1, 1), ("machine.test", 0, 0), ("nobody", 0, 0),
        ]
        for subject, machine, expected in cases:
            with self.subTest(subject=subject, machine=machine):
                self.assertEqual(m.IsCertificateInStore(subject, machine), expected)
        machine_cred = m.Win32CreateServerCredentials(0, 0, "machine.test", 1)
        self.assertIsNotNone(machine_cred)
        m.DeleteThenFreeCredentialsHandle(machine_cred)
        # A key that others may read is not used, so no server credentials come of it.
        self.assertEqual(m.IsCertificateInStore("readable.test", 0), 1)
        self.assertIsNone(m.Win32CreateServerCredentials(0, 0, "readable.test", 0))

    def test_store_files_whose_key_others_can_read_are_named(self):
        stores = os.path.join(tlspeers.ROOT, "named-stores")
        folder = os.path.join(stores, "user", "MY")
        os.makedirs(folder)
        paths = {}
        for name, mode in (("open", 0o644), ("group", 0o640), ("private", 0o600)):
            cert, key = PKI.issue(name, f"/CN={name}.test")
            paths[name] = os.path.join(folder, name + ".pem")
            with open(paths[name], "w") as out:
                for part in (cert, key):
                    with open(part) as f:
                        out.write(f.read())
            os.chmod(paths[name], mode)
        done = qthost_test.run_qthost(qthost_test.make_app({"main.py": STORE_REPORT}),
                                      env={"QTHOST_CERTSTORE_DIR": stores})
        self.assertEqual(done.returncode, 0, done.stderr)
        # Each store opening reads every file: each readable one is named once.
        self.assertEqual(done.stdout.split(), ["open.test", "1", "None", "group.test", "1", "None",
                                               "private.test", "1", "credentials"] * 2)
        self.assertEqual(done.stderr.splitlines(), [
            f"qthost: the private key in certificate store file {paths['group']} is skipped: others can read the "
            "file (mode 0640; chmod 600 it)",
            f"qthost: the private key in certificate store file {paths['open']} is skipped: others can read the "
            "file (mode 0644; chmod 600 it)"])


def accept_peer(test, program, args):
    """A client peer (`args(port)`) connected to a new listener: (peer, the server's socket)."""
    listener = socket.create_server(("127.0.0.1", 0))
    test.addCleanup(listener.close)
    peer = tlspeers.Peer(args(listener.getsockname()[1]), program=program)
    test.addCleanup(peer.close)
    listener.settimeout(15)
    sock, _ = listener.accept()
    sock.settimeout(None)
    tlspeers.limit_receive(sock)
    test.addCleanup(sock.close)
    return peer, sock


def numbered_lines(size):
    """`size` bytes of text lines that tell each other apart, the last one "END\n"."""
    lines = b"".join(b"%07d ...................................................\n" % i for i in range(size // 60 + 1))
    return lines[:size - 4] + b"END\n"


class SmallRecords(unittest.TestCase):
    """Peers that ask for (max_fragment_length) or send records smaller than TLS's largest."""

    def test_server_holds_to_the_record_size_its_client_asked_for(self):
        def s_client(*extra):
            return lambda port: ["s_client", "-connect", f"127.0.0.1:{port}", "-CAfile", PKI.ca,
                                 "-servername", "localhost", "-verify_return_error", *extra]

        def gnutls_cli(*extra):
            return lambda port: ["-p", str(port), "--x509cafile", PKI.ca, "--verify-hostname", "localhost",
                                 *extra, "127.0.0.1"]

        cases = [
            # name, program, arguments, the largest plaintext a record may carry
            ("s_client -maxfraglen 512, TLS 1.2", "openssl", s_client("-tls1_2", "-maxfraglen", "512"), 512),
            ("s_client -maxfraglen 1024, TLS 1.3", "openssl", s_client("-tls1_3", "-maxfraglen", "1024"), 1024),
            ("s_client -maxfraglen 4096", "openssl", s_client("-maxfraglen", "4096"), 4096),
            ("gnutls-cli --recordsize 512", "gnutls-cli", gnutls_cli("--recordsize", "512"), 512),
            ("gnutls-cli --recordsize 1024, TLS 1.2", "gnutls-cli",
             gnutls_cli("--recordsize", "1024", "--priority", "NORMAL:-VERS-TLS1.3"), 1024),
            ("s_client asking for nothing", "openssl", s_client(), 16384),
        ]
        for name, program, args, fragment in cases:
            with self.subTest(name):
                peer, sock = accept_peer(self, program, args)
                cred = server_credentials()
                ctx, pending = server_handshake(sock, cred)
                conn = Connection(ctx, cred)
                # As much plaintext a call as any connection takes, in records of the size asked for.
                limit = m.GetMaxPlainTextInputSize(conn.out)
                self.assertGreaterEqual(limit, 2 * 16384 - 2048)
                payload = numbered_lines(limit)
                sent = conn.encrypt(payload)
                bodies = [length for kind, length in records(sent)]
                self.assertEqual(len(bodies), -(-limit // fragment))
                self.assertLessEqual(max(bodies), fragment + 32)  # the plaintext, its tag and nonce
                sock.sendall(sent)
                peer.wait_for(payload[-200:])
                self.assertIn(payload, peer.output)
                # And the client's records, as small, come in whole.
                peer.send("from the client\n")
                got = (conn.decrypt(pending) if pending else b"") or b""
                if b"from the client" not in got:
                    got += receive_until(conn, sock, b"from the client")
                self.assertIn(b"from the client\n", got)
                conn.free()

    def test_client_against_a_server_that_sends_small_records(self):
        for version in ("tls1_2", "tls1_3"):
            with self.subTest(version):
                peer = tlspeers.s_server(SERVER_CERT, SERVER_KEY, "-" + version, "-max_send_frag", "512")
                self.addCleanup(peer.close)
                sock, cred, ctx = client_handshake(peer.port)
                self.addCleanup(sock.close)
                self.assertIsNotNone(ctx)
                conn = Connection(ctx, cred)
                line = numbered_lines(6000)
                peer.send(line)
                raw, got = b"", b""
                while b"END\n" not in got:
                    data = sock.recv(65536)
                    self.assertTrue(data, "the server closed early")
                    raw += data
                    got += conn.decrypt(data)
                    got += conn.decrypt(b"")
                self.assertEqual(got, line)
                self.assertLessEqual(max(length for kind, length in records(raw)), 512 + 32)
                payload = numbered_lines(20000).replace(b"END\n", b"FIN\n")
                sock.sendall(conn.encrypt(payload))
                peer.wait_for(payload[-200:])
                self.assertIn(payload, peer.output)
                conn.free()


STORE_REPORT = '''
import _w32ssl as m

def main(argv):
    m.LoadSecurityLibrary()
    for _ in range(2):
        for subject in ("open.test", "group.test", "private.test"):
            cred = m.Win32CreateServerCredentials(0, 0, subject, 0)
            print(subject, m.IsCertificateInStore(subject, 0), cred and "credentials")
'''


def receive_until_close(conn, sock):
    while True:
        data = sock.recv(65536)
        plain = conn.decrypt(data)
        if plain is None or not data:
            return plain


class MemoryPair:
    """_w32ssl server <-> Python SSLObject client, in memory."""

    def __init__(self, version=ssl.TLSVersion.TLSv1_2, cipher=None):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.load_verify_locations(PKI.ca)
        context.minimum_version = context.maximum_version = version
        if cipher:
            context.set_ciphers(cipher)
        self.inc, self.out = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.py = context.wrap_bio(self.inc, self.out, server_hostname="localhost")
        self.cred = server_credentials()
        self.ctx = m.AllocSecurityContext()
        pending = b""
        while True:
            try:
                self.py.do_handshake()
                done = True
            except ssl.SSLWantReadError:
                done = False
            status, pending, token = m.PerformServerHandShake(self.cred, self.ctx, pending + self.out.read())
            self.inc.write(token)
            if status == 0 and done:
                break
            if status == 0:
                self.py.do_handshake()
                break
        if pending:
            raise AssertionError(f"bytes left after the handshake: {pending!r}")
        self.conn = Connection(self.ctx, self.cred)

    def python_sends(self, data):
        self.py.write(data)
        return self.out.read()

    def python_reads(self, records):
        self.inc.write(records)
        got = b""
        while True:
            try:
                got += self.py.read(65536)
            except ssl.SSLWantReadError:
                return got


class Records(unittest.TestCase):
    def setUp(self):
        self.pair = MemoryPair()
        self.conn = self.pair.conn
        self.addCleanup(self.conn.free)

    def test_stream_sizes_and_buffer_limits(self):
        capacity = 2 * (13 + 16 + 16384)  # TLS 1.2 AES-GCM: explicit nonce + header, tag
        self.assertEqual(m.GetMaxCipherTextInputSize(self.conn.out), capacity // 2)
        self.assertEqual(m.GetMaxPlainTextInputSize(self.conn.out), capacity - 2048)
        self.assertEqual(m.GetCryptoBufferLength(self.conn.out), 0)

    def test_20000_bytes_make_two_records(self):
        data = bytes(range(256)) * 78 + b"x" * 32
        encrypted = self.conn.encrypt(data)
        self.assertEqual(records(encrypted), [(23, 16384 + 24), (23, 3616 + 24)])
        self.assertEqual(self.pair.python_reads(encrypted), data)

    def test_record_in_two_halves(self):
        record = self.pair.python_sends(b"a" * 1000)
        half = len(record) // 2
        self.assertEqual(self.conn.decrypt(record[:half]), b"")
        self.assertEqual(m.GetCryptoBufferLength(self.conn.inb), half)
        self.assertEqual(self.conn.decrypt(record[half:]), b"a" * 1000)
        self.assertEqual(m.GetCryptoBufferLength(self.conn.inb), 0)

    def test_two_records_and_a_partial_one(self):
        one, two = self.pair.python_sends(b"first "), self.pair.python_sends(b"second")
        three = self.pair.python_sends(b" third")
        self.assertEqual(self.conn.decrypt(one + two + three[:7]), b"first second")
        self.assertEqual(m.GetCryptoBufferLength(self.conn.inb), 7)
        self.assertEqual(self.conn.decrypt(three[7:]), b" third")

    def test_close_notify(self):
        data = self.pair.python_sends(b"last words")
        try:
            self.pair.py.unwrap()
        except ssl.SSLWantReadError:
            pass
        close = self.pair.out.read()
        self.assertEqual(records(close), [(21, 26)])
        # The plaintext before the alert first, then None: an orderly close, not "no data yet".
        self.assertEqual(self.conn.decrypt(data + close), b"last words")
        self.assertIsNone(self.conn.decrypt(b""))
        self.assertEqual(m.GetCryptoBufferLength(self.conn.inb), 0)

    def test_damaged_records(self):
        good = self.pair.python_sends(b"kept")
        bad = bytearray(self.pair.python_sends(b"lost"))
        bad[-3] ^= 0x01
        # The record before the damaged one is not lost; the failure shows at the next call.
        self.assertEqual(self.conn.decrypt(good + bytes(bad)), b"kept")
        for _ in range(2):
            with self.assertRaisesRegex(OSError, r"DecryptSchannelData error \(\w{8}, 80090330\)"):
                self.conn.decrypt(b"")

    def test_garbage_record(self):
        with self.assertRaisesRegex(OSError, r"DecryptSchannelData error \(\w{8}, 80090326\)"):
            self.conn.decrypt(b"GET / HTTP/1.0\r\n\r\n")

    def test_encrypt_limits(self):
        limit = m.GetMaxPlainTextInputSize(self.conn.out)
        self.assertEqual(len(self.pair.python_reads(self.conn.encrypt(b"y" * limit))), limit)
        with self.assertRaisesRegex(OSError, "^w32ssl EncryptSchannelData input too big$"):
            self.conn.encrypt(b"y" * (limit + 1))
        with self.assertRaisesRegex(OSError, "^w32ssl DecryptSchannelData input too big$"):
            self.conn.decrypt(b"\0" * 65537)

    def test_secure_zero_memory(self):
        secret = bytearray(b"hunter2")
        self.assertIsNone(m.SecureZeroMemory(secret))
        self.assertEqual(secret, bytearray(7))
        with self.assertRaises(TypeError):
            m.SecureZeroMemory(b"immutable")


class Tls13Client(unittest.TestCase):
    """Our client against Python's ssl server on a socket pair: the server's
    session tickets arrive after our handshake has finished."""

    def test_tickets_after_handshake(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        self.addCleanup(theirs.close)
        tlspeers.limit_receive(ours)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(SERVER_CERT, SERVER_KEY)
        context.num_tickets = 2
        served = {}

        def serve():
            with context.wrap_socket(theirs, server_side=True) as tls:
                served["request"] = tls.recv(100)
                tls.sendall(b"answer")

        thread = threading.Thread(target=serve)
        thread.start()
        cred = m.Win32CreateClientCredentials("", 0x2000, 0, 0)
        ctx = m.Win32PerformClientHandshake(ours.fileno(), cred, "localhost")
        self.assertIsNotNone(ctx)
        conn = Connection(ctx, cred)
        ours.sendall(conn.encrypt(b"question"))
        got = receive_until(conn, ours, b"answer")
        thread.join(20)
        self.assertEqual((served, got), ({"request": b"question"}, b"answer"))
        conn.free()


# The 1024-bit MODP group of RFC 2409 (Oakley group 2), generator 2.
OAKLEY_GROUP_2 = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)


def dh_parameters_pem(prime, generator=2):
    """PKCS #3 DH parameters in PEM, as openssl s_server -dhparam reads them."""
    def der(tag, body):
        size = len(body)
        length = bytes([size]) if size < 128 else bytes([0x80 | (size.bit_length() + 7) // 8]) + \
            size.to_bytes((size.bit_length() + 7) // 8, "big")
        return bytes([tag]) + length + body

    def integer(n):
        return der(0x02, n.to_bytes(n.bit_length() // 8 + 1, "big"))

    text = base64.encodebytes(der(0x30, integer(prime) + integer(generator))).decode()
    return f"-----BEGIN DH PARAMETERS-----\n{text}-----END DH PARAMETERS-----\n"


def client_hello_extensions(record):
    """{type: data} of the extensions of the ClientHello in `record` (one whole record)."""
    body = record[5 + 4:]  # record header, handshake header
    at = 2 + 32  # version, random
    at += 1 + body[at]  # session id
    at += 2 + struct.unpack(">H", body[at:at + 2])[0]  # cipher suites
    at += 1 + body[at]  # compression methods
    end = at + 2 + struct.unpack(">H", body[at:at + 2])[0]
    at += 2
    out = {}
    while at < end:
        kind, length = struct.unpack(">HH", body[at:at + 4])
        out[kind] = body[at + 4:at + 4 + length]
        at += 4 + length
    return out


def tls12_server_handshake(sock):
    """A TLS 1.2 server's handshake over memory BIOs on `sock`, its Finished
    left unsent in `outgoing`: (tls, incoming, outgoing), or Nones when the
    client went."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(SERVER_CERT, SERVER_KEY)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    sock.settimeout(15)
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        try:
            tls.do_handshake()
            return tls, incoming, outgoing
        except ssl.SSLWantReadError:
            if outgoing.pending:
                sock.sendall(outgoing.read())
            data = sock.recv(65536)
            if not data:
                return None, None, None
            incoming.write(data)


def read_until_heard(sock, tls, incoming, served, key):
    """Feeds what the client sends into `tls` until a read gives data, kept
    as served[key]: False when the client went first."""
    while key not in served:
        data = sock.recv(65536)
        if not data:
            return False
        incoming.write(data)
        try:
            served[key] = tls.read(100)
        except ssl.SSLWantReadError:
            pass
    return True


class ServerSpeaksFirst(unittest.TestCase):
    """A TLS 1.2 server whose first application records travel in the same
    segment as its Finished: the client handshake reads no further than the
    Finished, so they wait in the socket for the application's receive."""

    @staticmethod
    def serve(listener, first, later, served):
        sock, _ = listener.accept()
        with sock:
            tls, incoming, outgoing = tls12_server_handshake(sock)
            if tls is None:
                return
            for text in first:
                tls.write(text)
            sock.sendall(outgoing.read())  # Finished and the first records in one send
            time.sleep(0.2)
            tls.write(later)
            sock.sendall(outgoing.read())
            data = sock.recv(65536)
            incoming.write(data)
            served["request"] = tls.read(100)

    def test_records_behind_the_finished_reach_the_first_decrypt(self):
        cases = [
            ("one record", [b"server speaks first"]),
            ("two records", [b"first record, ", b"second record"]),
            ("a large record", [b"x" * 16384]),
        ]
        for name, first in cases:
            for trial in range(3):
                with self.subTest(name, trial=trial):
                    listener = socket.create_server(("127.0.0.1", 0))
                    self.addCleanup(listener.close)
                    served = {}
                    thread = threading.Thread(target=self.serve, args=(listener, first, b"and later", served),
                                              daemon=True)
                    thread.start()
                    sock = tlspeers.connect(listener.getsockname()[1])
                    self.addCleanup(sock.close)
                    cred = m.Win32CreateClientCredentials("", 0, 0, 0)
                    ctx = m.Win32PerformClientHandshake(sock.fileno(), cred, "localhost")
                    self.assertIsNotNone(ctx)
                    conn = Connection(ctx, cred)
                    self.assertEqual(m.GetSSLConnectionParameter(ctx, 0), 0x800)  # TLS 1.2
                    got = conn.decrypt(b"")  # nothing new received: nothing was kept
                    self.assertEqual((got, m.GetCryptoBufferLength(conn.inb)), (b"", 0))
                    got += receive_until(conn, sock, b"later")
                    self.assertEqual(got, b"".join(first) + b"and later")
                    sock.sendall(conn.encrypt(b"client answers"))
                    thread.join(20)
                    self.assertEqual(served, {"request": b"client answers"})
                    conn.free()


def client_of(test, serve, args, timeout=10):
    """A client connection to serve(listener, *args) run by a thread: (thread, socket, Connection)."""
    listener = socket.create_server(("127.0.0.1", 0))
    test.addCleanup(listener.close)
    thread = threading.Thread(target=serve, args=(listener, *args), daemon=True)
    thread.start()
    sock = tlspeers.connect(listener.getsockname()[1])
    test.addCleanup(sock.close)
    sock.settimeout(timeout)
    cred = m.Win32CreateClientCredentials("", 0, 0, 0)
    ctx = m.Win32PerformClientHandshake(sock.fileno(), cred, "localhost")
    test.assertIsNotNone(ctx)
    return thread, sock, Connection(ctx, cred)


def documented_receive(conn, sock, wanted, receive_first=False):
    """The receive loop of doc/services.md, until `wanted` bytes or the close came: a call that
    gave plaintext is followed by one with b"" before the socket is read. `receive_first`: the
    loop starts with a receive, as a client does that reads the socket before any decrypt."""
    got = b""
    data = sock.recv(m.GetMaxCipherTextInputSize(conn.inb)) if receive_first else b""
    while len(got) < wanted:
        plain = conn.decrypt(data)
        if plain is None:
            return got, None
        got += plain
        if plain:
            data = b""
            continue
        data = sock.recv(m.GetMaxCipherTextInputSize(conn.inb))
        if not data:
            break
    return got, len(got)


class ServerGreetsThenWaits(unittest.TestCase):
    """A TLS 1.2 server sends its greeting right behind its Finished, all in one send, then waits
    for the client's answer: the whole greeting reaches the client through the documented receive
    loop, whether it starts with a receive or a decrypt, and no receive waits while records the
    module holds are undelivered."""

    @staticmethod
    def serve(listener, greeting, record, served):
        sock, _ = listener.accept()
        with sock:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            tls, incoming, outgoing = tls12_server_handshake(sock)
            if tls is None:
                return
            for at in range(0, len(greeting), record):
                tls.write(greeting[at:at + record])
            sock.sendall(outgoing.read())
            if not read_until_heard(sock, tls, incoming, served, "answer"):
                return
            tls.write(b"bye")
            try:
                tls.unwrap()
            except ssl.SSLWantReadError:
                pass
            sock.sendall(outgoing.read())

    def test_the_whole_greeting_reaches_a_client_that_receives_first(self):
        for size, record, receive_first in itertools.product((30_000, 45_000, 60_000, 100_000), (1000, 8192, 16384),
                                                             (True, False)):
            with self.subTest(greeting=size, record=record, receive_first=receive_first):
                greeting = bytes(i * 13 % 251 for i in range(size))
                served = {}
                # (a held greeting would leave the client waiting in a receive: 5 s)
                thread, sock, conn = client_of(self, self.serve, (greeting, record, served), timeout=5)
                self.addCleanup(conn.free)
                got, _ = documented_receive(conn, sock, size, receive_first)
                self.assertEqual((len(got), got == greeting), (size, True))
                sock.sendall(conn.encrypt(b"hello"))
                rest, end = documented_receive(conn, sock, 1 << 20)
                thread.join(20)
                self.assertEqual((rest, end, served), (b"bye", None, {"answer": b"hello"}))


class StreamBehindTheFinished(unittest.TestCase):
    """A TLS 1.2 server that sends much more than one crypto buffer holds
    right behind its Finished: every record behind it comes out, in order,
    and no input is refused."""

    @staticmethod
    def serve(listener, payload, pieces, served):
        sock, _ = listener.accept()
        with sock:
            tls, incoming, outgoing = tls12_server_handshake(sock)
            if tls is None:
                return
            # The Finished and the whole payload leave at once, as `pieces` sends.
            tls.write(payload)
            wire = outgoing.read()
            step = -(-len(wire) // pieces)
            for at in range(0, len(wire), step):
                sock.sendall(wire[at:at + step])
            read_until_heard(sock, tls, incoming, served, "request")

    def test_the_whole_stream_arrives(self):
        cases = [
            # name, payload size, sends the server splits it into
            ("10^5 bytes streamed behind the Finished", 100_000, 7),
            ("40 000 bytes with the Finished, then silence", 40_000, 1),
        ]
        for name, size, pieces in cases:
            for trial in range(3):
                with self.subTest(name, trial=trial):
                    payload = bytes(i * 7 % 251 for i in range(size))
                    served = {}
                    thread, sock, conn = client_of(self, self.serve, (payload, pieces, served))
                    got = b""
                    most = m.GetMaxCipherTextInputSize(conn.inb)
                    while len(got) < size:
                        # What was kept comes out without new input; only then is the socket read.
                        plain = conn.decrypt(b"")
                        if not plain:
                            plain = conn.decrypt(sock.recv(most))
                        self.assertIsNotNone(plain, f"close_notify after {len(got)} bytes")
                        got += plain
                    self.assertEqual((len(got), got == payload), (size, True))
                    sock.sendall(conn.encrypt(b"thanks"))
                    thread.join(20)
                    self.assertEqual(served, {"request": b"thanks"})
                    conn.free()


class RecordShapesBehindTheFinished(unittest.TestCase):
    """A TLS 1.2 server streams records of one size; `early` bytes of them come
    with its Finished (left in the socket by the handshake), the rest in one send or
    in many, then close_notify. The client receives `size` bytes at a time
    and decrypts each receive (first decrypting what was kept alone, or not):
    the stream comes out byte-exact and then the close, and no call refuses
    input."""

    @staticmethod
    def serve(listener, payload, record, early, many, handshake_done):
        sock, _ = listener.accept()
        with sock:
            # TCP on the loopback carries the Finished and up to ~64 KiB behind it in one segment.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            tls, _, outgoing = tls12_server_handshake(sock)
            if tls is None:
                return
            tail = outgoing.read()  # the handshake's last flight, Finished included
            for at in range(0, len(payload), record):
                tls.write(payload[at:at + record])
            stream = outgoing.read()
            sock.sendall(tail + stream[:early])
            if not handshake_done.wait(15):
                return
            rest, step = stream[early:], 1500 if many else len(stream)
            for at in range(0, len(rest), step):
                sock.sendall(rest[at:at + step])
            try:
                tls.unwrap()
            except ssl.SSLWantReadError:
                pass
            sock.sendall(outgoing.read())

    def receive_stream(self, record, early, size, many, kept_first):
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        length = 60_000 if record == 1 else 150_000
        payload = bytes(i * 7 % 251 for i in range(length))
        handshake_done = threading.Event()
        thread = threading.Thread(target=self.serve, args=(listener, payload, record, early, many, handshake_done),
                                  daemon=True)
        thread.start()
        ours = tlspeers.connect(listener.getsockname()[1])
        self.addCleanup(ours.close)
        cred = m.Win32CreateClientCredentials("", 0x800, 0, 0)
        ctx = m.Win32PerformClientHandshake(ours.fileno(), cred, "localhost")
        handshake_done.set()
        self.assertIsNotNone(ctx)
        conn = Connection(ctx, cred)
        self.addCleanup(conn.free)
        got = bytearray()
        plain = conn.decrypt(b"" if kept_first else ours.recv(size))
        while plain is not None:
            got += plain
            data = ours.recv(size)
            plain = conn.decrypt(data)
            if not data and plain == b"":
                self.fail(f"the connection ended without close_notify after {len(got)} bytes")
        thread.join(20)
        self.assertEqual((len(got), got == payload), (length, True))

    def test_every_record_size_and_receive_size(self):
        most = 13 + 16 + 16384  # GetMaxCipherTextInputSize of a TLS 1.2 AES-GCM connection
        for record in (1, 1000, 4096, 8192, 16384):
            for early in (0, 20_000, 57_500, 65_536):
                for size, many, kept_first in ((4096, True, False), (most, False, False), (most, True, True),
                                               (65_536, False, True)):
                    with self.subTest(record=record, early=early, receive=size, many_sends=many,
                                      kept_first=kept_first):
                        self.receive_stream(record, early, size, many, kept_first)


class BadInput(unittest.TestCase):
    def test_server_handshake_tokens(self):
        cred = server_credentials()
        self.addCleanup(m.DeleteThenFreeCredentialsHandle, cred)
        hello = client_hello()
        ctx = m.AllocSecurityContext()
        self.assertEqual(m.PerformServerHandShake(cred, ctx, hello[:10]), (SEC_E_INCOMPLETE_MESSAGE, hello[:10], b""))
        with self.assertRaisesRegex(OSError, "^w32ssl PerformServerHandShake: input too big$"):
            m.PerformServerHandShake(cred, ctx, b"\x16" * 65537)
        with self.assertRaisesRegex(OSError, r"^w32ssl AcceptSecurityContext status\(8009\w{4}\)$"):
            m.PerformServerHandShake(cred, ctx, b"\x16\x03\x01\x00\x05garbage and more garbage")
        m.DeleteThenFreeSecurityContext(ctx)
        # A client offering only TLS 1.0 against a server that allows 1.2 and 1.3.
        old = client_hello(ssl.TLSVersion.TLSv1, "DEFAULT:@SECLEVEL=0")
        ctx = m.AllocSecurityContext()
        with self.assertRaisesRegex(OSError, r"^w32ssl AcceptSecurityContext SEC_E_ALGORITHM_MISMATCH\(80090331\)$"):
            m.PerformServerHandShake(cred, ctx, old)
        m.DeleteThenFreeSecurityContext(ctx)

    def test_forged_and_freed_handles(self):
        pair = MemoryPair()
        conn = pair.conn
        freed = m.AllocCryptoBuffer(conn.ctx, conn.sizes)
        m.FreeCryptoBuffer(freed)
        dead_ctx = m.AllocSecurityContext()
        m.DeleteThenFreeSecurityContext(dead_ctx)
        for bad in ("_deadbeef_p_void", freed, dead_ctx, conn.sizes):  # conn.sizes: the wrong kind
            with self.subTest(bad=bad):
                self.assertEqual(m.GetCryptoBufferLength(bad), -1)
                self.assertEqual(m.GetMaxPlainTextInputSize(bad), -1)
                self.assertIsNone(m.ClearCryptoBufferLength(bad))
                self.assertIsNone(m.FreeCryptoBuffer(bad))
                self.assertIsNone(m.GetSSLStreamSizes(bad))
                self.assertEqual(m.GetSSLConnectionParameter(bad, 0), -1)
                self.assertIsNone(m.GetCertificateContext(bad, 1))
                self.assertIsNone(m.GetCertificatePublicKey(bad, 1))
                self.assertIsNone(m.GetCertificateSubject(bad, 1))
                self.assertEqual(m.FreeCertificateContext(bad), 1)
                self.assertIsNone(m.DeleteThenFreeSecurityContext(bad))
                self.assertIsNone(m.DeleteThenFreeCredentialsHandle(bad))
                with self.assertRaisesRegex(OSError, r"EncryptSchannelData error \(\w{8}, 80090301\)"):
                    m.EncryptSchannelData(conn.ctx, b"x", conn.sizes, bad)
                with self.assertRaisesRegex(OSError, r"DecryptSchannelData error \(\w{8}, 80090301\)"):
                    m.DecryptSchannelData(bad, b"x" * 10, conn.inb)
                with self.assertRaisesRegex(OSError, r"status\(80090301\)"):
                    m.GetServerSSLClosureMessage(pair.cred, bad)
                self.assertEqual(m.Win32DisconnectFromServer(0, pair.cred, bad), -0x7FF6FCFF)  # SEC_E_INVALID_HANDLE
        with self.assertRaises(TypeError):
            m.GetCryptoBufferLength("_34ab12")
        self.assertEqual(pair.python_reads(conn.encrypt(b"still fine")), b"still fine")
        conn.free()

    def test_calls_before_load_fail_cleanly(self):
        app = qthost_test.make_app({"main.py": BEFORE_LOAD})
        done = qthost_test.run_qthost(app, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout.split(), ["None", "None", "-1", "None", "IOError", "IOError", "IOError",
                                               "-2146893051", "1", "None", "None", "1"])


BEFORE_LOAD = '''
import _w32ssl as m

def main(argv):
    ctx = m.AllocSecurityContext()
    print(m.Win32CreateClientCredentials("", 0, 0, 0))
    print(m.Win32CreateServerCredentials(0, 0, "localhost", 0))
    print(m.GetSSLConnectionParameter(ctx, 0))
    print(m.GetSSLStreamSizes(ctx))
    for call in (lambda: m.EncryptSchannelData(ctx, b"x", None, None),
                 lambda: m.DecryptSchannelData(ctx, b"xyz", None),
                 lambda: m.PerformServerHandShake(None, ctx, b"")):
        try:
            call()
        except OSError:
            print("IOError")
    print(m.Win32DisconnectFromServer(0, None, ctx))
    print(m.LoadSecurityLibrary())
    print(m.UnloadSecurityLibrary())
    print(m.GetSSLStreamSizes(ctx))
    print(m.FreeCertificateContext(None))
'''


def client_hello(version=None, ciphers=None):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if version:
        context.minimum_version = context.maximum_version = version
    if ciphers:
        context.set_ciphers(ciphers)
    inc, out = ssl.MemoryBIO(), ssl.MemoryBIO()
    obj = context.wrap_bio(inc, out, server_hostname="localhost")
    try:
        obj.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return out.read()


class Certificates(unittest.TestCase):
    def test_public_key_of_a_2048_bit_certificate(self):
        pair = MemoryPair()
        self.addCleanup(pair.conn.free)
        key = m.GetCertificatePublicKey(pair.ctx, 0)
        modulus = subprocess.run(["openssl", "x509", "-in", SERVER_CERT, "-noout", "-modulus"], check=True,
                                 capture_output=True, text=True, timeout=30).stdout.strip().split("=")[1]
        n = int(modulus, 16)
        self.assertEqual(key, (65537).to_bytes(4, "little") + n.to_bytes(256, "little"))
        self.assertIsNone(m.GetCertificatePublicKey(pair.ctx, 1))  # the client sent none

    def test_certificate_context_round_trip(self):
        pair = MemoryPair()
        self.addCleanup(pair.conn.free)
        cert = m.GetCertificateContext(pair.ctx, 0)
        self.assertRegex(cert, "^_[0-9a-f]{8}_p_void$")
        self.assertEqual(m.FreeCertificateContext(cert), 0)
        self.assertEqual(m.FreeCertificateContext(cert), 1)

    def test_subject_forms(self):
        cases = {
            "plain": ("/CN=plain.test", "CN=plain.test"),
            "quotes and commas": ('/O=Say "hi", ok/CN=quoted.test', 'O="Say ""hi"", ok", CN=quoted.test'),
            "multi-valued": ("/OU=Unit+CN=multi.test", "OU=Unit + CN=multi.test"),
            "keywords": ("/C=US/ST=Texas/L=Austin/street=1 Main St/emailAddress=a@b.test/CN=kw.test",
                         "C=US, S=Texas, L=Austin, STREET=1 Main St, E=a@b.test, CN=kw.test"),
            "non-ASCII": ("/O=Müller/CN=utf8.test", "O=Müller, CN=utf8.test"),
            "long": ("/OU=" + "u" * 60 + "/OU=" + "v" * 60 + "".join(f"/OU={c * 60}" for c in "abcdefghijklmnopqr")
                     + "/CN=long.test", None),
        }
        for name, (subject, expected) in cases.items():
            with self.subTest(name):
                cn = subject.rsplit("CN=", 1)[1]
                cert, key = PKI.issue(cn, subject, hosts=("localhost",))
                tlspeers.install(cert, key, cn)
                cred = m.Win32CreateServerCredentials(0, 0, cn, 0)
                self.assertIsNotNone(cred)
                ctx = m.AllocSecurityContext()
                _, _, token = m.PerformServerHandShake(cred, ctx, client_hello())
                self.assertTrue(token)
                text = m.GetCertificateSubject(ctx, 0)
                if expected is None:  # longer than the old 1024-byte buffer: not cut
                    self.assertGreater(len(text), 1024)
                    self.assertTrue(text.endswith(", CN=long.test"), text[-40:])
                else:
                    self.assertEqual(text, expected)
                m.DeleteThenFreeSecurityContext(ctx)
                m.DeleteThenFreeCredentialsHandle(cred)


def main(argv):
    qthost_test.run(argv)
