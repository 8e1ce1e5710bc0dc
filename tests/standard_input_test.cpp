// Standard input is never read: the table comes at once whatever is there.
#include <string>

#include <gtest/gtest.h>

#include "suite.hpp"

struct InputCase {
    const char* name;
    Input input;
};

class StandardInput : public testing::TestWithParam<InputCase> {};

// A silent pipe or a terminal would block a read forever; the launcher's
// time limit turns that into a failure instead of a hang.
TEST_P(StandardInput, IsNeverWaitedFor)
{
    EXPECT_TRUE(printed_table(run_times_table({.input = GetParam().input})));
}

// Each row, and the fault it catches.
INSTANTIATE_TEST_SUITE_P(, StandardInput,
                         testing::Values(
                             // A program that reads standard input and reports the failure, or that writes
                             // to the first descriptor it opens, which is then descriptor 0.
                             InputCase{"Closed", Input::closed},
                             // A program that waits for input on a pipe.
                             InputCase{"SilentPipe", Input::silent_pipe},
                             // A program that prompts, or waits for a key, when standard input is a terminal.
                             InputCase{"Terminal", Input::terminal}),
                         testing::PrintToStringParamName());
