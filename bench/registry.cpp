// The registry layer's cost over SQLite itself, as time ratios to the same
// statements run directly on a database of the same schema, journal and
// synchronous setting, measured in the same run (the median of the per-round
// ratios; lower is better, 1.00 is SQLite's own cost):
//
//   - sets as a program makes them (RegOpenKeyExA, RegSetValueExA,
//     RegCloseKey, as _w32's Win32RegSetStringValue and QSettings do), each
//     of a new value, on a new store until its key holds N values; against
//     one transaction per set that finds the key and writes the value. The
//     two stores grow side by side, in alternating blocks of sets (each side
//     first in every other block), so that both see the same disk: a
//     commit's sync is most of a set's time, and it varies from moment to
//     moment far more than the work around it does;
//   - set+query round trips of one value through a key kept open.
//
// usage: bench_registry [--only layer|direct | --noise] [ROUNDS] [SET_SIZES...]
//   (default 9 rounds, sizes 1000 10000). With --only, one side's sets alone
//   and no ratio: for counting what a set costs on that side, with
//   strace -f -c or valgrind --tool=callgrind. With --noise, the layer's
//   side is a second store of the direct statements: the ratio of SQLite to
//   itself, run as the real one is, is the noise of the figures. The stores are made under
//   $TMPDIR (default /tmp): TMPDIR=/dev/shm leaves the disk's syncs out.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "winapi/registry.h"

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string valueText(int i) { return "value " + std::to_string(i); }

// ---- through the layer ---------------------------------------------------------

/// One store made through the layer, grown by sets; closed when it goes.
struct Layer {
  explicit Layer(const std::string& dir) {
    setenv("QTHOST_REGISTRY_DIR", dir.c_str(), 1);
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
      std::fprintf(stderr, "bench_registry: cannot create the key\n");
      std::exit(1);
    }
    RegCloseKey(key);
  }
  ~Layer() { RegCloseStores(); }
  /// The time of the sets of values first .. first + count - 1.
  double sets(int first, int count) {
    HKEY key;
    const auto start = Clock::now();
    for (int i = first; i < first + count; ++i) {
      const std::string name = "v" + std::to_string(i), value = valueText(i);
      if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, KEY_WRITE, &key) != ERROR_SUCCESS ||
          RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD(value.size())) != ERROR_SUCCESS) {
        std::fprintf(stderr, "bench_registry: a set failed\n");
        std::exit(1);
      }
      RegCloseKey(key);
    }
    return seconds(start);
  }
};

double layerRoundTrips(HKEY key, int trips) {
  char data[64];
  const auto start = Clock::now();
  for (int i = 0; i < trips; ++i) {
    const std::string value = valueText(i);
    RegSetValueExA(key, "Bench", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    DWORD type, size = sizeof data;
    RegQueryValueExA(key, "bench", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  }
  return seconds(start);
}

// ---- directly on SQLite ----------------------------------------------------------

struct Direct {
  sqlite3* db = nullptr;
  sqlite3_stmt *begin, *commit, *find, *alive, *set, *get;
  sqlite3_int64 key = 2;

  explicit Direct(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
                 " fold TEXT NOT NULL, UNIQUE(parent, fold));"
                 "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
                 " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
                 "INSERT INTO keys VALUES(1, 0, 'Software', 'software');"
                 "INSERT INTO keys VALUES(2, 1, 'Bench', 'bench');",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "SELECT 1 FROM keys WHERE id=?1", -1, &alive, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                       " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data",
                       -1, &set, nullptr);
    sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key=?1 AND fold=?2", -1, &get, nullptr);
  }
  ~Direct() {
    for (sqlite3_stmt* st : {begin, commit, find, alive, set, get}) sqlite3_finalize(st);
    sqlite3_close(db);
  }
  void run(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_int64 child(sqlite3_int64 parent, const char* fold) {
    sqlite3_bind_int64(find, 1, parent);
    sqlite3_bind_text(find, 2, fold, -1, SQLITE_TRANSIENT);
    const sqlite3_int64 id = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : 0;
    sqlite3_reset(find);
    return id;
  }
  void put(sqlite3_int64 k, const std::string& name, const std::string& fold, const std::string& value) {
    sqlite3_bind_int64(alive, 1, k);
    run(alive);
    sqlite3_bind_int64(set, 1, k);
    sqlite3_bind_text(set, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(set, 3, fold.c_str(), int(fold.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(set, 4, REG_SZ);
    sqlite3_bind_blob(set, 5, value.c_str(), int(value.size()), SQLITE_STATIC);
    run(set);
  }
  double sets(int first, int count) {
    const auto start = Clock::now();
    for (int i = first; i < first + count; ++i) {
      const std::string name = "v" + std::to_string(i);
      run(begin);
      put(child(child(0, "software"), "bench"), name, name, valueText(i));
      run(commit);
    }
    return seconds(start);
  }
  double roundTrips(int trips) {
    char data[64];
    const auto start = Clock::now();
    for (int i = 0; i < trips; ++i) {
      run(begin);
      put(key, "Bench", "bench", valueText(i) + '\0');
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
    return seconds(start);
  }
};

/// The sets of one round: two new stores grown to `size` values side by
/// side, or one of them alone (`only`), or two direct ones ("noise"); each
/// side's total time.
void setRound(const std::string& dir, int size, int round, const std::string& only, double* layer, double* direct) {
  constexpr int kBlock = 50;
  // Each store in a folder of its own, made alike: where a new folder's
  // files are placed on the disk weighs on a growing store's syncs.
  std::filesystem::create_directories(dir + "/layer");
  std::filesystem::create_directories(dir + "/direct");
  *layer = *direct = 0;
  {
    std::optional<Layer> l;
    std::optional<Direct> d, twin;
    if (only == "noise")
      twin.emplace(dir + "/layer/direct.sqlite");
    else if (only != "direct")
      l.emplace(dir + "/layer");
    if (only != "layer") d.emplace(dir + "/direct/direct.sqlite");
    for (int first = 0, block = 0; first < size; first += kBlock, ++block) {
      const int n = std::min(kBlock, size - first);
      const bool layerFirst = (block + round) % 2 == 0;
      if (d && !layerFirst) *direct += d->sets(first, n);
      if (l) *layer += l->sets(first, n);
      if (twin) *layer += twin->sets(first, n);
      if (d && layerFirst) *direct += d->sets(first, n);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  int arg = 1;
  if (argc > 1 && std::strcmp(argv[1], "--noise") == 0) {
    only = "noise";
    arg = 2;
  } else if (argc > 2 && std::strcmp(argv[1], "--only") == 0) {
    only = argv[2];
    arg = 3;
    if (only != "layer" && only != "direct") {
      std::fprintf(stderr, "usage: bench_registry [--only layer|direct | --noise] [ROUNDS] [SET_SIZES...]\n");
      return 2;
    }
  }
  const bool ratio = only.empty() || only == "noise";
  const int rounds = argc > arg ? std::max(1, std::atoi(argv[arg])) : 9;
  std::vector<int> sizes;
  for (int i = arg + 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qthost-bench-registry-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror("bench_registry: mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;

  for (const int size : sizes) {
    std::vector<double> ratios, layer, direct;
    for (int r = 0; r < rounds; ++r) {
      double l, d;
      setRound(dir + "/sets" + std::to_string(size) + "-" + std::to_string(r), size, r, only, &l, &d);
      layer.push_back(l);
      direct.push_back(d);
      ratios.push_back(l / d);
    }
    if (!ratio) {
      std::printf("registry sets up to %d values, %s only: %.1f us per set (%d rounds)\n", size, only.c_str(),
                  median(only == "layer" ? layer : direct) / size * 1e6, rounds);
      continue;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "registry sets up to %d values: %s %.1f us, direct SQLite %.1f us per set, ratio %.2f"
        " (%d rounds, %.2f-%.2f)\n",
        size, only.empty() ? "layer" : "direct SQLite again", median(layer) / size * 1e6, median(direct) / size * 1e6,
        median(ratios), rounds, ratios.front(), ratios.back());
  }
  if (!only.empty()) {
    std::filesystem::remove_all(dir);
    return 0;
  }

  const int trips = 2000;
  std::filesystem::create_directories(dir + "/trips");
  setenv("QTHOST_REGISTRY_DIR", (dir + "/trips").c_str(), 1);
  HKEY key;
  DWORD disposition;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "bench_registry: cannot create the key\n");
    return 1;
  }
  Direct direct(dir + "/trips/direct.sqlite");
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {  // each side goes first in every other round
    const double d = r % 2 ? direct.roundTrips(trips) : 0, l = layerRoundTrips(key, trips);
    ratios.push_back(l / (r % 2 ? d : direct.roundTrips(trips)));
  }
  RegCloseKey(key);
  std::printf("registry set+query round trips of one value: ratio %.2f\n", median(ratios));
  std::filesystem::remove_all(dir);
  return 0;
}
