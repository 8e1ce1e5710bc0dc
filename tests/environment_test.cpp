// The environment, locale settings included, changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher.hpp"

struct EnvironmentCase {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const EnvironmentCase& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class Environment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environment, LeavesTheTableUnchanged)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "the emulator reads the environment itself, and needs its own to start";
    }
    EXPECT_TRUE(printed_table(run_times_table({.environment = GetParam().environment})));
}

INSTANTIATE_TEST_SUITE_P(
    , Environment,
    testing::Values(EnvironmentCase{"Empty", {}},
                    // Locales that group digits or use other digits, were the stream to follow them.
                    EnvironmentCase{"GroupingLocale", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}},
                    EnvironmentCase{"NumericOnly", {"LC_NUMERIC=ar_EG.UTF-8", "LANG=C.UTF-8"}},
                    EnvironmentCase{"UnknownLocale", {"LC_ALL=no_SUCH.locale", "LANG=\xff"}},
                    EnvironmentCase{"OddVariables", {"=", "NOEQUALS", "POSIXLY_CORRECT=1", "COLUMNS=1"}}),
    NamedAfterCase());
