// What reaches standard output, and what happens when it cannot be written.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher.hpp"

TEST(StandardOutput, RegularFileGetsExactlyTheTable)
{
    const Outcome outcome = run_times_table({.output = Output::regular_file});
    EXPECT_TRUE(printed_table(outcome));
}

TEST(StandardOutput, PipeGetsExactlyTheTable)
{
    EXPECT_TRUE(printed_table(run_times_table({.output = Output::pipe})));
}

// Each line must be flushed on its own as it ends: one write per line, in order.
TEST(StandardOutput, EveryLineIsItsOwnWrite)
{
    const Outcome outcome = run_times_table({.output = Output::packet_pipe});
    ASSERT_TRUE(printed_table(outcome));
    EXPECT_EQ(outcome.writes, expected_lines());
}

// A reader that leaves early ends the program by SIGPIPE, silently, as usual on Unix.
TEST(StandardOutput, ReaderGoneEndsTheProgramBySigpipe)
{
    const Outcome outcome = run_times_table({.output = Output::widowed_pipe});
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.signal, SIGPIPE);
    EXPECT_EQ(outcome.standard_error, "");
}

struct WriteFailure {
    const char* name;
    Output output;
    bool ignore_sigpipe;
    const char* reason;
};

void PrintTo(const WriteFailure& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class StandardOutputFails : public testing::TestWithParam<WriteFailure> {};

TEST_P(StandardOutputFails, OneDiagnosticLineAndStatusOne)
{
    const WriteFailure& failure = GetParam();
    const Outcome outcome =
        run_times_table({.output = failure.output, .ignore_sigpipe = failure.ignore_sigpipe});
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.error_writes,
              std::vector<std::string>{std::string("times-table: write error: ") + failure.reason + "\n"});
}

INSTANTIATE_TEST_SUITE_P(
    , StandardOutputFails,
    testing::Values(WriteFailure{"FullDevice", Output::dev_full, false, "No space left on device"},
                    WriteFailure{"Closed", Output::closed, false, "Bad file descriptor"},
                    WriteFailure{"ReaderGoneSigpipeIgnored", Output::widowed_pipe, true, "Broken pipe"}),
    NamedAfterCase());
