// The environment, locale settings included, changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "suite.hpp"

struct EnvironmentCase {
    const char* name;
    std::vector<std::string> environment;
};

class Environment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environment, LeavesTheTableUnchanged)
{
    EXPECT_TRUE(printed_table(run_times_table({.environment = GetParam().environment})));
}

// Each row, and the fault it catches. No product reaches 1000, and the standard streams
// write ASCII digits in every locale, so no locale changes what a program that follows it
// writes here; what can go wrong is a locale that is not there.
INSTANTIATE_TEST_SUITE_P(
    , Environment,
    testing::Values(
        // A program that needs a variable (HOME, PATH, TERM, a locale) to start or to print.
        EnvironmentCase{"Empty", {}},
        // A program that takes its locale from the environment and fails where that locale
        // is not installed, as std::locale("") throws: on a minimal system, most are not.
        EnvironmentCase{"MissingLocale", {"LC_ALL=no_SUCH.locale", "LANG=\xff"}},
        // A program that parses the environment and trips on odd entries, or reads
        // POSIXLY_CORRECT or COLUMNS to change its layout.
        EnvironmentCase{"OddVariables", {"=", "NOEQUALS", "POSIXLY_CORRECT=1", "COLUMNS=1"}}),
    testing::PrintToStringParamName());
