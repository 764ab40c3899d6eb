// Throughput of _w32.BlockEncryptData (64 KiB blocks) and _w32.RsaEncryptData,
// called from Python as an application calls them, as a ratio to the same
// OpenSSL operation called directly from C++ in the same run (interleaved
// rounds, medians). The diagnostic line of every call goes to /dev/null.
//
// usage: build/bench/crypto [ROUNDS]
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" PyObject* PyInit__w32();

namespace {

const char* kPython = R"(
import _w32, os, sys, time
sys.stdout = open(os.devnull, "w")
VERIFY = 0xF0000000

def block_key(provider, kind, alg, material):
    p = _w32.CreateCryptoProvider(provider, kind, "", VERIFY)
    x = _w32.CreatePrivateExponentOneKey(p, 0xA400)
    return _w32.CreateKeyFromKeyMaterial(p, x, alg, material)

def rsa_key(bits, modulus, exponent):
    p = _w32.CreateCryptoProvider("", 24, "", VERIFY)
    return _w32.CreateRsaPublicKey(p, bits, modulus, exponent)

def time_block(key, data, n):
    out = bytearray(len(data) + 16)
    f = _w32.BlockEncryptData
    start = time.perf_counter()
    for _ in range(n):
        f(key, data, None, out)
    return time.perf_counter() - start

def time_rsa(key, data, k, n):
    out = bytearray(k)
    f = _w32.RsaEncryptData
    start = time.perf_counter()
    for _ in range(n):
        f(key, data, out)
    return time.perf_counter() - start
)";

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

PyObject* call(PyObject* module, const char* name, PyObject* args) {
  PyObject* fn = PyObject_GetAttrString(module, name);
  PyObject* r = PyObject_CallObject(fn, args);
  Py_XDECREF(fn);
  Py_DECREF(args);
  if (!r) {
    PyErr_Print();
    std::exit(1);
  }
  return r;
}

/// The same final-block CBC encryption with OpenSSL directly: IV reset, update, final.
double directBlock(const char* cipherName, const std::vector<unsigned char>& key,
                   const std::vector<unsigned char>& data, int n) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<unsigned char> out(data.size() + 16);
  const unsigned char iv[16] = {};
  EVP_EncryptInit_ex2(ctx, cipher, key.data(), iv, nullptr);
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    int a = 0, b = 0;
    EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
    EVP_EncryptUpdate(ctx, out.data(), &a, data.data(), int(data.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + a, &b);
  }
  const double t = seconds(start);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return t;
}

double directRsa(EVP_PKEY* pkey, const std::vector<unsigned char>& data, int n) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr);
  EVP_PKEY_encrypt_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  std::vector<unsigned char> out(EVP_PKEY_get_size(pkey));
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    size_t len = out.size();
    EVP_PKEY_encrypt(ctx, out.data(), &len, data.data(), data.size());
  }
  const double t = seconds(start);
  EVP_PKEY_CTX_free(ctx);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  OSSL_PROVIDER_load(nullptr, "default");
  PyImport_AppendInittab("_w32", PyInit__w32);
  Py_InitializeEx(0);
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  if (!PyRun_String(kPython, Py_file_input, globals, globals)) {
    PyErr_Print();
    return 1;
  }
  PyObject* bench = PyImport_AddModule("__main__");

  std::vector<unsigned char> data(64 * 1024, 0x5a), material(32);
  for (std::size_t i = 0; i < material.size(); ++i) material[i] = static_cast<unsigned char>(i * 7 + 1);
  PyObject* pyData = PyBytes_FromStringAndSize(reinterpret_cast<char*>(data.data()), Py_ssize_t(data.size()));

  struct Block {
    const char* name;
    const char* provider;
    int type;
    unsigned alg;
    std::size_t keyBytes;
    const char* openssl;
    int iterations;
  } blocks[] = {
      {"BlockEncryptData AES-128-CBC 64 KiB", "", 24, 0x660E, 16, "AES-128-CBC", 400},
      {"BlockEncryptData AES-256-CBC 64 KiB", "", 24, 0x6610, 32, "AES-256-CBC", 300},
      {"BlockEncryptData 3DES-CBC 64 KiB", "", 1, 0x6603, 24, "DES-EDE3-CBC", 20},
  };
  std::printf("%-40s %12s %12s %7s\n", "operation", "_w32 MB/s", "direct MB/s", "ratio");
  for (const Block& b : blocks) {
    std::vector<unsigned char> key(material.begin(), material.begin() + std::ptrdiff_t(b.keyBytes));
    PyObject* pyKey = call(bench, "block_key",
                           Py_BuildValue("(siIy#)", b.provider, b.type, b.alg, key.data(), Py_ssize_t(key.size())));
    std::vector<double> mine, direct;
    for (int r = 0; r < rounds; ++r) {
      PyObject* t = call(bench, "time_block", Py_BuildValue("(OOi)", pyKey, pyData, b.iterations));
      mine.push_back(PyFloat_AsDouble(t));
      Py_DECREF(t);
      direct.push_back(directBlock(b.openssl, key, data, b.iterations));
    }
    const double mb = double(data.size()) * b.iterations / 1e6;
    std::printf("%-40s %12.1f %12.1f %7.3f\n", b.name, mb / median(mine), mb / median(direct),
                median(mine) / median(direct));
    Py_DECREF(pyKey);
  }

  for (int bits : {1024, 2048}) {
    EVP_PKEY* pkey = EVP_RSA_gen(unsigned(bits));
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n);
    std::vector<unsigned char> modulus(std::size_t(bits / 8));
    BN_bn2lebinpad(n, modulus.data(), int(modulus.size()));
    BN_free(n);
    PyObject* pyKey =
        call(bench, "rsa_key", Py_BuildValue("(iy#i)", bits, modulus.data(), Py_ssize_t(modulus.size()), 65537));
    std::vector<unsigned char> message(100, 0x42);
    PyObject* pyMessage = PyBytes_FromStringAndSize(reinterpret_cast<char*>(message.data()), 100);
    const int iterations = bits == 1024 ? 20000 : 8000;
    std::vector<double> mine, direct;
    for (int r = 0; r < rounds; ++r) {
      PyObject* t = call(bench, "time_rsa", Py_BuildValue("(OOii)", pyKey, pyMessage, bits / 8, iterations));
      mine.push_back(PyFloat_AsDouble(t));
      Py_DECREF(t);
      direct.push_back(directRsa(pkey, message, iterations));
    }
    std::printf("RsaEncryptData %-4d-bit 100 bytes %19.0f/s %10.0f/s %7.3f\n", bits, iterations / median(mine),
                iterations / median(direct), median(mine) / median(direct));
    Py_DECREF(pyKey);
    Py_DECREF(pyMessage);
    EVP_PKEY_free(pkey);
  }
  Py_DECREF(pyData);
  Py_FinalizeEx();
  return 0;
}
