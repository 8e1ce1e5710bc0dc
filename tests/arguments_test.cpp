// Arguments are accepted and ignored, whatever they look like.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher.hpp"

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const ArgumentCase& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, LeaveTheTableUnchanged)
{
    EXPECT_TRUE(printed_table(run_times_table({.arguments = GetParam().arguments})));
}

INSTANTIATE_TEST_SUITE_P(
    , Arguments,
    testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"One", {"5"}},
                    ArgumentCase{"Many", std::vector<std::string>(1000, "argument")},
                    ArgumentCase{"Empty", {""}}, ArgumentCase{"Spaces", {" ", "two words", "\t\n"}},
                    ArgumentCase{"NotUtf8", {"\xff\xfe", "caf\xe9"}},
                    ArgumentCase{"LookLikeOptions", {"--help", "-h", "--version", "-", "--", "-n", "3"}}),
    NamedAfterCase());
