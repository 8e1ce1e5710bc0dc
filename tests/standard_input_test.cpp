// Standard input is never read: the table comes at once whatever is there.
#include <string>

#include <gtest/gtest.h>

#include "launcher.hpp"

struct InputCase {
    const char* name;
    Input input;
};

void PrintTo(const InputCase& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class StandardInput : public testing::TestWithParam<InputCase> {};

// A silent pipe or a terminal would block a read forever; the launcher's
// time limit turns that into a failure instead of a hang.
TEST_P(StandardInput, IsNeverWaitedFor)
{
    EXPECT_TRUE(printed_table(run_times_table({.input = GetParam().input})));
}

INSTANTIATE_TEST_SUITE_P(, StandardInput,
                         testing::Values(InputCase{"Closed", Input::closed},
                                         InputCase{"DevNull", Input::dev_null},
                                         InputCase{"SilentPipe", Input::silent_pipe},
                                         InputCase{"Terminal", Input::terminal}),
                         NamedAfterCase());
