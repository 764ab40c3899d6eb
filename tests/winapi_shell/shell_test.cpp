// Parameters are split as the Windows run-time library splits a command line.
#include "winapi/shell.h"

#include <gtest/gtest.h>

using Args = std::vector<std::string>;

TEST(CommandLineToArgv, WindowsRules) {
  struct Case {
    const char* name;
    const char* line;
    Args expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blanks only", " \t ", {}},
      {"plain words", "a  b\tc", {"a", "b", "c"}},
      {"quoted blank", "\"a b\" c", {"a b", "c"}},
      {"empty quoted", "\"\" x", {"", "x"}},
      {"quote inside a word", "ab\"c d\"e", {"abc de"}},
      {"escaped quote", R"(a\"b)", {"a\"b"}},
      {"even backslashes before a quote", R"("c\\" d)", {"c\\", "d"}},
      {"odd backslashes before a quote", R"(\\\"x)", {"\\\"x"}},
      {"backslashes elsewhere stay", R"(C:\dir\ "x\y")", {"C:\\dir\\", "x\\y"}},
      {"doubled quote inside quotes", R"("a""b")", {"a\"b"}},
      {"unterminated quote", "\"a b", {"a b"}},
      {"shell characters are text", "$(x) `y` ;|&", {"$(x)", "`y`", ";|&"}},
  };
  for (const auto& c : cases) EXPECT_EQ(win::CommandLineToArgv(c.line), c.expected) << c.name;
}
