// The search path order for the environments the launcher can meet.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

namespace {

struct Row {
  const char* name;
  const char* executable;
  const char* pythonPath;
  const char* pythonHome;
  std::vector<std::string> registry;
  std::vector<std::string> expected;
};

TEST(SearchPath, Order) {
  const std::vector<Row> rows = {
      {"plain",
       "/opt/app/qthost",
       nullptr,
       nullptr,
       {},
       {"/home/u", "/opt/app/qthost.zip", "/usr/lib/python3.11", "/usr/lib/python3.11/lib-dynload", "/opt/app"}},
      {"extension replaced",
       "/opt/app/host.bin",
       "",
       nullptr,
       {},
       {"/home/u", "/opt/app/host.zip", "/usr/lib/python3.11", "/usr/lib/python3.11/lib-dynload", "/opt/app"}},
      {"pythonpath, relative entries absolute",
       "/opt/app/qthost",
       "/a:b",
       nullptr,
       {},
       {"/home/u", "/a", "/home/u/b", "/opt/app/qthost.zip", "/usr/lib/python3.11", "/usr/lib/python3.11/lib-dynload",
        "/opt/app"}},
      {"home with exec prefix, registry after archive",
       "/opt/app/qthost",
       nullptr,
       "/py:/pyx",
       {"/reg/user", "/reg/machine"},
       {"/home/u", "/opt/app/qthost.zip", "/reg/user", "/reg/machine", "/py/lib/python3.11",
        "/pyx/lib/python3.11/lib-dynload", "/opt/app"}},
      {"dot in a directory name only",
       "/opt/app.d/qthost",
       nullptr,
       "/py",
       {},
       {"/home/u", "/opt/app.d/qthost.zip", "/py/lib/python3.11", "/py/lib/python3.11/lib-dynload", "/opt/app.d"}},
  };
  for (const auto& row : rows) {
    qthost::SearchPathInputs in{"/home/u", row.executable, row.pythonPath, row.pythonHome, row.registry};
    EXPECT_EQ(qthost::computeSearchPath(in), row.expected) << row.name;
  }
}

}  // namespace
