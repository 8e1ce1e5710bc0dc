// What reaches standard output, and what happens when it cannot be written.
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "suite.hpp"

struct OutputCase {
    const char* name;
    Output output;
};

class StandardOutputTo : public testing::TestWithParam<OutputCase> {};

TEST_P(StandardOutputTo, GetsExactlyTheTable)
{
    EXPECT_TRUE(printed_table(run_times_table({.output = GetParam().output})));
}

// Each row, and the fault it catches.
INSTANTIATE_TEST_SUITE_P(, StandardOutputTo,
                         testing::Values(
                             // The plain run, which every other case varies: no arguments, the test's own
                             // environment, /dev/null as standard input and a pipe as standard output.
                             // Any fault in the table itself: a bound off by one, a space for the tab, a
                             // missing line end, a wrong exit status.
                             OutputCase{"Pipe", Output::pipe},
                             // A program that seeks, truncates or writes something else (a header, a
                             // terminal's escape codes) when standard output is a file.
                             OutputCase{"RegularFile", Output::regular_file}),
                         testing::PrintToStringParamName());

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
    if (windows_program()) {
        GTEST_SKIP() << "Windows has no SIGPIPE: StandardOutputFails/ReaderGone checks what happens there";
    }
    const Outcome outcome = run_times_table({.output = Output::widowed_pipe});
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.signal, SIGPIPE);
    EXPECT_EQ(outcome.standard_error, "");
}

// Everything the program managed to write before the failure.
constexpr std::size_t whole_table = std::string::npos;

struct WriteFailure {
    const char* name;
    Launch launch;
    const char* reason;
    std::size_t bytes_kept = 0;            // how much of the table the test can read back afterwards
    const char* not_on_windows = nullptr;  // why the case cannot apply to a Windows program
};

class StandardOutputFails : public testing::TestWithParam<WriteFailure> {};

TEST_P(StandardOutputFails, OneDiagnosticLineAndStatusOne)
{
    const WriteFailure& failure = GetParam();
    if (failure.not_on_windows != nullptr && windows_program()) {
        GTEST_SKIP() << failure.not_on_windows;
    }
    if (failure.launch.output == Output::nearly_full_disk && !can_mount_file_systems()) {
        GTEST_SKIP() << "a file system of the test's own, to fill, can be mounted only as root";
    }
    EXPECT_TRUE(reported_write_error(run_times_table(failure.launch),
                                     std::string("times-table: write error: ") + failure.reason,
                                     failure.bytes_kept));
}

std::vector<WriteFailure> write_failures()
{
    std::vector<WriteFailure> failures{
        {.name = "FullDevice", .launch = {.output = Output::dev_full}, .reason = "No space left on device"},
        {.name = "Closed", .launch = {.output = Output::closed}, .reason = "Bad file descriptor"},
        {.name = "ReaderGoneSigpipeIgnored",
         .launch = {.output = Output::widowed_pipe, .ignore_sigpipe = true},
         .reason = "Broken pipe"},
    };
    if (windows_program()) {
        // Without SIGPIPE, a reader that has gone is a write error like the others.
        failures.push_back(
            {.name = "ReaderGone", .launch = {.output = Output::widowed_pipe}, .reason = "Broken pipe"});
    }
    // Every write succeeds, but the file system reports the failure at close.
    failures.push_back({.name = "CloseFails",
                        .launch = {.output = Output::regular_file, .close_of_output_fails = true},
                        .reason = "Input/output error",
                        .bytes_kept = whole_table,
                        .not_on_windows = "Wine closes the program's handles in a server process of its own, "
                                          "which the failing close does not reach"});
    // The disk fills part-way through a line: the write that fills it writes only part of
    // what it was given, and the system reports no error for it.
    failures.push_back({.name = "DiskFillsUp",
                        .launch = {.output = Output::nearly_full_disk},
                        .reason = "No space left on device",
                        .bytes_kept = space_on_nearly_full_disk});
    // The limit cuts the table part-way through its fourth line.
    constexpr unsigned long limit = 100;
    failures.push_back({.name = "FileTooLarge",
                        .launch = {.output = Output::regular_file, .file_size_limit = limit},
                        .reason = "File too large",
                        .bytes_kept = limit,
                        .not_on_windows = "Windows has no file-size limit"});
    return failures;
}

INSTANTIATE_TEST_SUITE_P(, StandardOutputFails, testing::ValuesIn(write_failures()),
                         testing::PrintToStringParamName());
