"""Fixtures for the TLS tests: a test CA made here with openssl, certificate
stores in a temporary folder, and real peers (openssl s_server / s_client,
gnutls-cli) on 127.0.0.1 with free ports and time limits.

Importing this module points the certificate stores and the CA file setting
at a temporary folder before _w32ssl builds its trust store, so no test ever
touches the real user's stores.
"""
import os
import select
import signal
import socket
import struct
import subprocess
import tempfile
import time

ROOT = tempfile.mkdtemp(prefix="qthost-tls-")
STORES = os.path.join(ROOT, "stores")
os.environ["QTHOST_CERTSTORE_DIR"] = STORES
PEER_TIMEOUT = 60  # seconds any peer process may live


def openssl(*args, cwd=ROOT):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Pki:
    """A CA and the certificates it issues, as PEM files under ROOT."""

    def __init__(self, name="ca"):
        self.dir = os.path.join(ROOT, name)
        os.makedirs(self.dir)
        self.ca = os.path.join(self.dir, "ca.pem")
        self.ca_key = os.path.join(self.dir, "ca.key")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.ca_key, "-out", self.ca,
                "-subj", "/O=qthost tests/CN=qthost test CA", "-days", "3",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=self.dir)
        with open(os.path.join(self.dir, "index.txt"), "w"):
            pass
        with open(os.path.join(self.dir, "serial"), "w") as f:
            f.write("1000\n")
        with open(os.path.join(self.dir, "ca.cnf"), "w") as f:
            f.write("[ca]\ndefault_ca = test\n[test]\ndir = .\ndatabase = index.txt\nnew_certs_dir = .\n"
                    "serial = serial\ndefault_md = sha256\npolicy = anything\nunique_subject = no\n"
                    "[anything]\ncountryName = optional\nstateOrProvinceName = optional\n"
                    "localityName = optional\norganizationName = optional\n"
                    "organizationalUnitName = optional\ncommonName = supplied\nemailAddress = optional\n")

    def issue(self, name, subject, hosts=("localhost", "127.0.0.1"), bits=2048, expired=False, self_signed=False,
              digest="sha256"):
        """Returns (certificate path, key path) for a server certificate, signed
        by the CA with `digest` (md5 and sha1 make weak signatures)."""
        key = os.path.join(self.dir, name + ".key")
        cert = os.path.join(self.dir, name + ".pem")
        ext = os.path.join(self.dir, name + ".ext")
        san = ",".join(("IP:" if h[0].isdigit() else "DNS:") + h for h in hosts)
        with open(ext, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth,clientAuth\n" + (f"subjectAltName={san}\n" if san else ""))
        if self_signed:
            openssl("req", "-x509", "-newkey", f"rsa:{bits}", "-nodes", "-keyout", key, "-out", cert,
                    "-subj", subject, "-days", "2", "-extensions", "v3", "-config", self._req_config(ext),
                    cwd=self.dir)
            return cert, key
        csr = os.path.join(self.dir, name + ".csr")
        openssl("req", "-new", "-newkey", f"rsa:{bits}", "-nodes", "-keyout", key, "-out", csr,
                "-subj", subject, "-multivalue-rdn", "-utf8", cwd=self.dir)
        if expired:
            openssl("ca", "-batch", "-config", "ca.cnf", "-cert", self.ca, "-keyfile", self.ca_key,
                    "-in", csr, "-out", cert, "-notext", "-startdate", "20200101000000Z",
                    "-enddate", "20200201000000Z", "-extfile", ext, "-preserveDN", cwd=self.dir)
        else:
            openssl("x509", "-req", "-in", csr, "-CA", self.ca, "-CAkey", self.ca_key, "-CAcreateserial",
                    "-out", cert, "-days", "2", "-extfile", ext, "-" + digest, cwd=self.dir)
        return cert, key

    def _req_config(self, ext):
        path = ext + ".cnf"
        with open(ext) as f:
            body = f.read()
        with open(path, "w") as f:
            f.write("[req]\ndistinguished_name = dn\n[dn]\n[v3]\n" + body)
        return path


def install(cert, key, name, machine=False, mode=0o600, store="MY"):
    """Puts certificate + key into a store directory as one PEM file."""
    folder = os.path.join(STORES, "machine" if machine else "user", store)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".pem")
    with open(path, "w") as out:
        for part in (cert, key):
            with open(part) as f:
                out.write(f.read())
    os.chmod(path, mode)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def limit_receive(sock, seconds=15):
    """A receive deadline for the test's own safety (the module sets none)."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVTIMEO, struct.pack("ll", seconds, 0))


class Peer:
    """An openssl s_server or s_client process (or another program's, such as
    gnutls-cli) whose stdin/stdout the test drives."""

    def __init__(self, args, ready=None, program="openssl"):
        self.proc = subprocess.Popen(["timeout", str(PEER_TIMEOUT), program, *args], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=ROOT,
                                     start_new_session=True)
        self.output = b""
        if ready:
            self.wait_for(ready)

    def wait_for(self, text, timeout=15):
        text = text.encode() if isinstance(text, str) else text
        deadline = time.monotonic() + timeout
        while text not in self.output:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise AssertionError(f"peer never printed {text!r}; output so far: {self.output[-2000:]!r}")
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError(f"peer ended before {text!r}; output: {self.output[-2000:]!r}")
            self.output += chunk
        return self.output

    def send(self, line):
        self.proc.stdin.write(line.encode() if isinstance(line, str) else line)
        self.proc.stdin.flush()

    def close(self):
        # The whole group: killing timeout alone leaves openssl running,
        # waiting for connections that never come.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait(timeout=10)
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass


def s_server(cert, key, *extra):
    port = free_port()
    peer = Peer(["s_server", "-accept", f"127.0.0.1:{port}", "-cert", cert, "-key", key, "-naccept", "1",
                 *extra], ready="ACCEPT")
    peer.port = port
    return peer


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    sock.settimeout(None)  # the module works on blocking sockets
    limit_receive(sock)
    return sock
