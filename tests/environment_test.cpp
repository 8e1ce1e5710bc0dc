// The environment, locale settings included, changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher.hpp"

struct EnvironmentCase {
    const char* name;
    std::vector<std::string> environment;
};

class Environment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environment, LeavesTheTableUnchanged)
{
    EXPECT_TRUE(printed_table(run_times_table({.environment = GetParam().environment})));
}

// Each row, and the fault it catches. No product reaches 1000 and the standard streams
// write ASCII digits in every locale, so a locale cannot change the table's digits: the
// locale rows catch a program that takes its locale from the environment and fails where
// that locale is not installed (std::locale("") throws), as on a minimal Debian system.
INSTANTIATE_TEST_SUITE_P(
    , Environment,
    testing::Values(
        // A program that needs a variable (HOME, PATH, TERM, a locale) to start or to print.
        EnvironmentCase{"Empty", {}},
        // A program that follows the whole locale of the environment.
        EnvironmentCase{"GroupingLocale", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}},
        // A program that follows only the locale's number formatting.
        EnvironmentCase{"NumericOnly", {"LC_NUMERIC=ar_EG.UTF-8", "LANG=C.UTF-8"}},
        // A program that follows the locale and fails on a name that is none, installed or not.
        EnvironmentCase{"UnknownLocale", {"LC_ALL=no_SUCH.locale", "LANG=\xff"}},
        // A program that parses the environment and trips on odd entries, or reads
        // POSIXLY_CORRECT or COLUMNS to change its layout.
        EnvironmentCase{"OddVariables", {"=", "NOEQUALS", "POSIXLY_CORRECT=1", "COLUMNS=1"}}),
    testing::PrintToStringParamName());
