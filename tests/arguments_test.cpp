// Arguments are accepted and ignored, whatever they look like.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "suite.hpp"

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, LeaveTheTableUnchanged)
{
    EXPECT_TRUE(printed_table(run_times_table({.arguments = GetParam().arguments})));
}

// Each row, and the fault it catches.
INSTANTIATE_TEST_SUITE_P(
    , Arguments,
    testing::Values(
        // A program that takes a number from its arguments, such as the size of the table.
        ArgumentCase{"One", {"5"}},
        // A program that copies its arguments into a buffer of fixed size.
        ArgumentCase{"Many", std::vector<std::string>(1000, "argument")},
        // A program that treats an argument as a file name and trips on an empty one.
        ArgumentCase{"Empty", {""}},
        // A program that splits or trims its arguments at white space.
        ArgumentCase{"Spaces", {" ", "two words", "\t\n"}},
        // A program that decodes its arguments as UTF-8 and stops at bytes that are not.
        ArgumentCase{"NotUtf8", {"\xff\xfe", "caf\xe9"}},
        // A program that parses options: prints a usage or version text, or reads -n 3.
        ArgumentCase{"LookLikeOptions", {"--help", "-h", "--version", "-", "--", "-n", "3"}}),
    testing::PrintToStringParamName());
