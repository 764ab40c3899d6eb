// Registry set+query round trips per second through the layer, as a ratio to
// the same SQLite statements run directly on a database of the same settings,
// measured in the same run (alternating rounds, best of each).
//
// usage: bench_registry [ROUNDS] [TRIPS_PER_ROUND]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "winapi/registry.h"

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

double layerRound(HKEY key, int trips) {
  char data[64];
  const auto start = Clock::now();
  for (int i = 0; i < trips; ++i) {
    const std::string value = "value " + std::to_string(i);
    RegSetValueExA(key, "Bench", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    DWORD type, size = sizeof data;
    RegQueryValueExA(key, "bench", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Direct {
  sqlite3* db = nullptr;
  sqlite3_stmt *begin, *commit, *alive, *set, *get;
  sqlite3_int64 key = 1;

  explicit Direct(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
                 " fold TEXT NOT NULL, UNIQUE(parent, fold));"
                 "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
                 " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
                 "INSERT INTO keys VALUES(1, 0, 'Bench', 'bench');",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "SELECT 1 FROM keys WHERE id=?1", -1, &alive, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                       " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data",
                       -1, &set, nullptr);
    sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key=?1 AND fold=?2", -1, &get, nullptr);
  }
  void run(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  double round(int trips) {
    char data[64];
    const auto start = Clock::now();
    for (int i = 0; i < trips; ++i) {
      const std::string value = "value " + std::to_string(i);
      run(begin);
      sqlite3_bind_int64(alive, 1, key);
      run(alive);
      sqlite3_bind_int64(set, 1, key);
      sqlite3_bind_text(set, 2, "Bench", -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(set, 3, "bench", -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(set, 4, REG_SZ);
      sqlite3_bind_blob(set, 5, value.c_str(), int(value.size() + 1), SQLITE_STATIC);
      run(set);
      run(commit);
      sqlite3_bind_int64(alive, 1, key);
      run(alive);
      sqlite3_bind_int64(get, 1, key);
      sqlite3_bind_text(get, 2, "bench", -1, SQLITE_TRANSIENT);
      if (sqlite3_step(get) == SQLITE_ROW) {
        const int n = sqlite3_column_bytes(get, 1);
        if (n <= int(sizeof data)) std::memcpy(data, sqlite3_column_blob(get, 1), size_t(n));
      }
      sqlite3_reset(get);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int trips = argc > 2 ? std::atoi(argv[2]) : 2000;
  char tmpl[] = "/tmp/qthost-bench-registry-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("QTHOST_REGISTRY_DIR", dir.c_str(), 1);

  HKEY key;
  DWORD disposition;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "bench_registry: cannot create the key\n");
    return 1;
  }
  Direct direct(dir + "/direct.sqlite");
  double bestLayer = 1e9, bestDirect = 1e9;
  for (int r = 0; r < rounds; ++r) {
    bestLayer = std::min(bestLayer, layerRound(key, trips));
    bestDirect = std::min(bestDirect, direct.round(trips));
  }
  RegCloseKey(key);
  const double layerRate = trips / bestLayer, directRate = trips / bestDirect;
  std::printf("registry set+query round trips: layer %.0f/s, direct SQLite %.0f/s, ratio %.2f\n", layerRate, directRate,
              layerRate / directRate);
  std::filesystem::remove_all(dir);
  return 0;
}
