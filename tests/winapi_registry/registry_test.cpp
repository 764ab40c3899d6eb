// The registry store: Windows results for each call, case rules, several
// threads or processes writing at once, and a writer killed mid-write.
#include "winapi/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

// Every store of this program lives in a fresh folder (the writers it starts share it).
const std::string kDir = []() -> std::string {
  // A writer process inherits the variable from the test that started it and must keep that
  // folder; a new one would give it a separate, empty store.
  if (std::getenv("QTHOST_REGISTRY_WRITER")) return std::getenv("QTHOST_REGISTRY_DIR");
  char tmpl[] = "/tmp/qthost-registry-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // Set during static initialization, so it is in place before any test runs and is inherited by
  // each child process.
  setenv("QTHOST_REGISTRY_DIR", dir.c_str(), 1);
  return dir;
}();

// Opens the key, or creates it if missing, with full access. A failure is recorded but does not
// stop the test, and the caller closes the returned handle.
HKEY create(HKEY root, const char* path) {
  HKEY k = nullptr;
  DWORD disposition;
  EXPECT_EQ(RegCreateKeyExA(root, path, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, &disposition),
            LONG(ERROR_SUCCESS))
      << path;
  return k;
}

// The size counts the terminating NUL, so "value" is stored as 6 bytes. Tests that compare raw
// data rely on this.
LONG setText(HKEY k, const char* name, const std::string& value) {
  return RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
}

// Returns exactly the bytes the call reports, NUL included. The X filling makes bytes that were
// counted but not written visible. A failed query gives an empty string, so callers look at rc to
// tell it from an empty value; data larger than capacity counts as a failure.
std::string queryRaw(HKEY k, const char* name, LONG* rc, DWORD* type = nullptr, DWORD capacity = 64) {
  std::string data(capacity, 'X');
  DWORD size = capacity, t = 0;
  *rc = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE*>(data.data()), &size);
  if (type) *type = t;
  data.resize(*rc == ERROR_SUCCESS ? size : 0);
  return data;
}

// Starts this same program again, limited to the RegistryWriter.Child test, with mode and arg
// passed in the environment. The exec gives the child a fresh process image, so it opens the store
// itself instead of using the parent's connection. The caller has to wait for the returned pid.
pid_t spawnWriter(const char* mode, const std::string& arg, int outFd = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Descriptor 3 is where the "forever" writer reports its progress.
    if (outFd >= 0) dup2(outFd, 3);
    setenv("QTHOST_REGISTRY_WRITER", mode, 1);
    setenv("QTHOST_REGISTRY_WRITER_ARG", arg.c_str(), 1);
    execl("/proc/self/exe", "registry_test", "--gtest_filter=RegistryWriter.Child", nullptr);
    // Reached only if exec fails. _exit skips the parent's exit handlers, which the forked copy
    // would otherwise run, and 127 makes the waiting test fail.
    _exit(127);
  }
  return pid;
}

}  // namespace

TEST(Registry, CallsGiveTheWindowsResults) {
  HKEY k = create(HKEY_CURRENT_USER, "Software\\Results");
  HKEY sub = create(k, "Child");
  RegCloseKey(sub);
  ASSERT_EQ(setText(k, "Name", "value"), LONG(ERROR_SUCCESS));
  const DWORD five = 5;
  ASSERT_EQ(RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4), LONG(ERROR_SUCCESS));

  struct Case {
    const char* name;
    LONG result;
    LONG expected;
  };
  HKEY opened = nullptr;
  LONG rc;
  char name[8];
  // Two bytes are too few for the 6 stored for "Name", so the query must answer 234 and raise size
  // to 6.
  DWORD size = 2, type;
  char small[2];
  // The calls run while the array is being initialized, in the order written, and the rows depend
  // on it: "Number" is deleted by one row and missing for the next. The forged close has to stay
  // last, because its error is the one GetLastError is checked for below.
  const Case cases[] = {
      {"open existing", RegOpenKeyExA(HKEY_CURRENT_USER, "software\\RESULTS", 0, KEY_READ, &opened), 0},
      {"open missing", RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &sub), 2},
      {"open with a leading separator", RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &sub), 161},
      {"open an overlong name", RegOpenKeyExA(HKEY_CURRENT_USER, std::string(256, 'a').c_str(), 0, KEY_READ, &sub), 87},
      {"open a forged handle", RegOpenKeyExA(reinterpret_cast<HKEY>(0x12345678), "x", 0, KEY_READ, &sub), 6},
      {"query into a short buffer", RegQueryValueExA(k, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
       234},
      {"query missing value", (queryRaw(k, "Nothing", &rc), rc), 2},
      {"delete a key with subkeys", RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Results"), 5},
      {"delete the root", RegDeleteKeyA(HKEY_CURRENT_USER, ""), 5},
      {"delete a missing key", RegDeleteKeyA(k, "Nothing"), 2},
      {"enumerate the first subkey", RegEnumKeyA(k, 0, name, sizeof name), 0},
      {"enumerate past the end", RegEnumKeyA(k, 1, name, sizeof name), 259},
      {"enumerate into a short buffer", RegEnumKeyA(k, 0, name, 3), 234},
      {"delete a value", RegDeleteValueA(k, "Number"), 0},
      {"delete it again", RegDeleteValueA(k, "Number"), 2},
      {"close a forged handle", RegCloseKey(reinterpret_cast<HKEY>(0x12345678)), 6},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  EXPECT_EQ(size, 6u) << "ERROR_MORE_DATA gives the size needed";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << "the last call's error stays";

  // Raw data comes back as stored: the terminator written, nothing added.
  EXPECT_EQ(queryRaw(opened, "NAME", &rc, &type), std::string("value", 6));
  EXPECT_EQ(type, REG_SZ);
  RegCloseKey(opened);
  // The subkey goes first, since deleting its parent was refused with 5 while it existed.
  EXPECT_EQ(RegDeleteKeyA(k, "child"), LONG(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Results"), LONG(ERROR_SUCCESS));
  // The handle is still open although its key is gone; writing through it must fail rather than
  // bring the key back.
  EXPECT_EQ(setText(k, "After", "x"), LONG(ERROR_KEY_DELETED)) << "a handle to a deleted key";
  RegCloseKey(k);
}

TEST(Registry, NamesAreCaseInsensitiveAndCasePreserving) {
  // The accented letters make the test cover case folding beyond ASCII, as the next open swaps the
  // case of both.
  HKEY k = create(HKEY_CURRENT_USER, "Software\\Ünïcode\\MixedCase");
  RegCloseKey(k);
  HKEY again;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\üNÏCODE\\mixedcase", 0, KEY_READ, &again), LONG(0));
  RegCloseKey(again);
  HKEY parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\ünïcode", 0, KEY_READ, &parent), LONG(0));
  char name[32];
  ASSERT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), LONG(0));
  // Enumeration gives the spelling used at creation, although the key has since been opened in
  // lower case.
  EXPECT_STREQ(name, "MixedCase");
  RegCloseKey(parent);
  // "/" and ".." are ordinary characters, doubled separators are one.
  k = create(HKEY_CURRENT_USER, "Software\\a/b\\..");
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\a/b\\..\\", 0, KEY_READ, &k), LONG(0));
  RegCloseKey(k);
  // Had "/" been taken as a separator, creating "a/b" would have left a key "a" here.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\a", 0, KEY_READ, &k), LONG(2));
}

TEST(Registry, UserStoreIsSeeded) {
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                          KEY_READ, &k),
            LONG(0));
  LONG rc;
  // The value is a path, so it gets more room than the default 64 bytes; the stored NUL is part of
  // the expected data.
  EXPECT_EQ(queryRaw(k, "Startup", &rc, nullptr, 512), kDir + "/Startup" + std::string(1, '\0'));
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_WRITE, &k),
            LONG(0));
  RegCloseKey(k);
}

// Run by the tests below in a child process; skipped otherwise.
TEST(RegistryWriter, Child) {
  const char* mode = std::getenv("QTHOST_REGISTRY_WRITER");
  if (!mode) GTEST_SKIP() << "a helper of the multi-process tests";
  const std::string arg = std::getenv("QTHOST_REGISTRY_WRITER_ARG");
  if (std::strcmp(mode, "machine") == 0) {
    HKEY k = create(HKEY_LOCAL_MACHINE, "Software\\Machine");
    ASSERT_EQ(setText(k, "Setting", "on"), LONG(0));
    RegCloseKey(k);
    return;
  }
  if (std::strcmp(mode, "nobody") == 0) {
    // The group changes first, because after setuid the process no longer has the right to change
    // it.
    ASSERT_EQ(setgid(65534), 0);
    ASSERT_EQ(setuid(65534), 0);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Machine", 0, KEY_READ, &k), LONG(0));
    LONG rc;
    EXPECT_EQ(queryRaw(k, "Setting", &rc), std::string("on", 3));
    EXPECT_EQ(setText(k, "Setting", "off"), LONG(ERROR_ACCESS_DENIED)) << "read access only";
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Machine", 0, KEY_WRITE, &k), LONG(5));
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Machine", 0, KEY_ALL_ACCESS, &k), LONG(5));
    DWORD disposition;
    // Asking for read access only does not help: the key does not exist, and creating it means
    // writing to the store.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, "", 0, KEY_READ, nullptr, &k, &disposition),
              LONG(5));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Machine"), LONG(5));
    return;
  }
  if (std::strcmp(mode, "fresh") == 0) {
    char go;
    while (read(4, &go, 1) > 0) {
    }  // the start barrier: every opener starts at once
    HKEY k = create(HKEY_CURRENT_USER, "Software\\Fresh");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(setText(k, arg.c_str(), "written"), LONG(0)) << "error " << GetLastError();
    RegCloseKey(k);
    return;
  }
  HKEY k = create(HKEY_CURRENT_USER, "Software\\Shared");
  const bool forever = std::strcmp(mode, "forever") == 0;
  // The "count" mode stops after 200 values, while "forever" runs until the parent kills it.
  for (int i = 0; forever || i < 200; ++i) {
    const std::string name = arg + std::to_string(i);
    // The letter cycles with i, so 27 gives 'b'. The 4096 characters are stored with their NUL as
    // 4097 bytes, the size the kill test expects.
    std::string payload(forever ? 4096 : 16, char('a' + i % 26));
    ASSERT_EQ(setText(k, name.c_str(), payload), LONG(0));
    // Sent only after the write succeeded, and dprintf to a descriptor keeps nothing in a buffer,
    // so a number the parent reads stands for a finished write.
    if (forever) dprintf(3, "%d\n", i);  // committed
  }
  RegCloseKey(k);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  // Both write under one key, but the prefixes keep their names apart: a0 to a199 and b0 to b199,
  // 400 values in all.
  const pid_t a = spawnWriter("count", "a"), b = spawnWriter("count", "b");
  int status;
  ASSERT_EQ(waitpid(a, &status, 0), a);
  // A failed ASSERT in the child makes its test run exit with a nonzero status, which is how it
  // reaches this process.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(waitpid(b, &status, 0), b);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &k), LONG(0));
  int found = 0;
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 200; ++i) {
      LONG rc;
      queryRaw(k, (prefix + std::to_string(i)).c_str(), &rc);
      found += rc == ERROR_SUCCESS;
    }
  EXPECT_EQ(found, 400);
  RegCloseKey(k);
}

// Threads of one process on one store at once, its stores closed and opened
// again meanwhile: each thread's calls all succeed and every value is there.
TEST(Registry, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kValues = 150;
  std::vector<std::thread> threads;
  // Sized before the threads start, with one extra entry for the thread that closes the stores.
  // Each thread changes only its own element, so no lock is needed.
  std::vector<int> failures(kThreads + 1, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] {
      const std::string path = "Software\\Threads\\T" + std::to_string(t);
      for (int i = 0; i < kValues; ++i) {
        // Stays null if the create call fails, which is what the check before RegCloseKey relies
        // on.
        HKEY k = nullptr;
        DWORD disposition;
        const std::string name = "v" + std::to_string(i), value = path + " " + name;
        char found[64];
        DWORD size = sizeof found;
        // The chain stops at the first call that fails, so a round adds at most one failure.
        // Comparing found as a C string works because setText stored the NUL, and the longest
        // value, 25 bytes with it, fits the buffer. The enumeration reuses found only after that
        // comparison.
        const bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, "", 0, KEY_ALL_ACCESS, nullptr, &k,
                                        &disposition) == ERROR_SUCCESS &&
                        setText(k, name.c_str(), value) == ERROR_SUCCESS &&
                        RegQueryValueExA(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(found), &size) ==
                            ERROR_SUCCESS &&
                        value == found && RegEnumKeyA(HKEY_CURRENT_USER, 0, found, sizeof found) == ERROR_SUCCESS;
        failures[t] += !ok;
        if (k) RegCloseKey(k);
      }
    });
  threads.emplace_back([&failures] {
    for (int i = 0; i < 20; ++i) {
      // Closes the stores while the writers may be between calls with open keys; those handles
      // must go on working, and the open that follows must succeed.
      RegCloseStores();
      HKEY k;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &k) == ERROR_SUCCESS)
        RegCloseKey(k);
      else
        ++failures[kThreads];
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads + 1, 0)) << "failed calls per thread (the last one closes the stores)";
  // Makes the count below read through newly opened stores instead of connections left from the
  // writing.
  RegCloseStores();
  int found = 0;
  for (int t = 0; t < kThreads; ++t) {
    HKEY k;
    const std::string path = "Software\\Threads\\T" + std::to_string(t);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k), LONG(0)) << path;
    for (int i = 0; i < kValues; ++i) {
      LONG rc;
      // The appended NUL matches the stored terminator, so thread 0's value 7 must be
      // "Software\Threads\T0 v7" plus one zero byte.
      found += queryRaw(k, ("v" + std::to_string(i)).c_str(), &rc) == path + " v" + std::to_string(i) + '\0';
    }
    RegCloseKey(k);
  }
  EXPECT_EQ(found, kThreads * kValues);
}

// Processes that open a store which does not exist yet: each must get it,
// however its first open meets the others (one creating the file or switching
// it to WAL holds a lock that SQLite's busy handler does not wait for), and
// none may keep a failure of that moment.
TEST(Registry, ProcessesOpeningANewStoreAllWrite) {
  struct Case {
    const char* name;
    int processes, rounds;
    int holdMs;  // a writer's lock on the new, empty store while they open it
  };
  const Case cases[] = {
      {"a new store held by its creator", 8, 1, 600},
      {"all at once", 40, 3, 0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // The serial number runs on across cases, so the four rounds use fresh0 to fresh3 and each
      // starts without a store.
      const std::string dir = kDir + "/fresh" + std::to_string(serial++);
      const std::string file = dir + "/HKEY_CURRENT_USER.sqlite";
      sqlite3* holder = nullptr;
      // Only the held case prepares folder and file here; in the other case the starting processes
      // have to create both.
      if (c.holdMs) {
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        // Takes the write lock at once without writing anything, so the children meet a file that
        // is locked and still empty.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
      }
      int barrier[2];
      ASSERT_EQ(pipe(barrier), 0);
      std::vector<pid_t> children;
      for (int i = 0; i < c.processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
          dup2(barrier[0], 4);
          close(barrier[1]);
          // Sends each child's test report to /dev/null, so that up to 40 of them do not mix with
          // this program's output.
          const int quiet = open("/dev/null", O_WRONLY);
          dup2(quiet, 1);
          setenv("QTHOST_REGISTRY_DIR", dir.c_str(), 1);
          setenv("QTHOST_REGISTRY_WRITER", "fresh", 1);
          setenv("QTHOST_REGISTRY_WRITER_ARG", ("p" + std::to_string(i)).c_str(), 1);
          execl("/proc/self/exe", "registry_test", "--gtest_filter=RegistryWriter.Child", nullptr);
          _exit(127);
        }
        children.push_back(pid);
      }
      close(barrier[0]);
      close(barrier[1]);  // go
      if (holder) {
        usleep(useconds_t(c.holdMs) * 1000);
        // Nothing was written under the lock, so the store is still without tables and the
        // children have to set it up.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
      }
      int failed = 0;
      for (pid_t pid : children) {
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit status of its own, so it is counted as failed too.
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      EXPECT_EQ(failed, 0) << "processes whose writes failed";

      sqlite3* db;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      sqlite3_stmt* st;
      // Each process stores one value named after its number, p0 to p39 in the larger case, so the
      // count equals the number of processes. The file is read through SQLite directly because
      // this process's own registry folder is a different one.
      ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE name GLOB 'p[0-9]*'", -1, &st, nullptr),
                SQLITE_OK);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
      EXPECT_EQ(sqlite3_column_int(st, 0), c.processes) << "values stored";
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
  }
}

TEST(Registry, MachineStoreIsReadOnlyForOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  // The administrator's process has ended (its connection closed) when the user reads.
  const pid_t admin = spawnWriter("machine", "");
  int status;
  ASSERT_EQ(waitpid(admin, &status, 0), admin);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // mkdtemp creates the folder with mode 0700, which would keep the other user from reaching the
  // store at all; the old mode is put back after the reader ends.
  ASSERT_EQ(chmod(kDir.c_str(), 0755), 0);
  const pid_t reader = spawnWriter("nobody", "");
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  chmod(kDir.c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader's checks failed";
}

TEST(Registry, WriterKilledMidWriteLeavesEveryCommittedValue) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t w = spawnWriter("forever", "k", fds[1]);
  // The parent's copy of the write end must go, or reading would never see the end of the pipe if
  // the writer died early.
  close(fds[1]);
  FILE* reports = fdopen(fds[0], "r");
  // Starting at -1 makes the check below fail if no report arrives. The loop stops at report 150
  // while the writer carries on, so the kill can land anywhere in a later write.
  int last = -1, n;
  while (last < 150 && std::fscanf(reports, "%d", &n) == 1) last = n;
  kill(w, SIGKILL);
  // Waits until the process is really gone, and its file locks with it, before the store is
  // opened.
  waitpid(w, nullptr, 0);
  std::fclose(reports);
  ASSERT_GE(last, 150);

  sqlite3* db;
  ASSERT_EQ(sqlite3_open(RegStorePath(HKEY_CURRENT_USER).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st;
  // SQLite answers with a single row "ok" when the file is sound.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);

  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &k), LONG(0));
  for (int i = 0; i <= last; ++i) {
    LONG rc;
    // The default capacity of 64 would turn each 4097-byte value into a failed query, hence 8192.
    const std::string data = queryRaw(k, ("k" + std::to_string(i)).c_str(), &rc, nullptr, 8192);
    ASSERT_EQ(rc, LONG(0)) << "committed value " << i << " lost";
    EXPECT_EQ(data.size(), 4097u);
  }
  RegCloseKey(k);
}
