// Timing helper shared by the native benchmarks.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

/// Median of several timed runs of one body, in nanoseconds per iteration.
inline double median(int rounds, int iterations, const std::function<void()>& body) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i) body();
    times.push_back(double(t.nsecsElapsed()) / iterations);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}
