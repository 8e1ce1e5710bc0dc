// What reaches standard output, and what happens when it cannot be written.
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "suite.hpp"

struct OutputCase {
    const char* name;
    Output output;
    bool slow_reader = false;
};

// Why a case with standard output on a terminal cannot apply to a Windows program.
constexpr const char* wine_console = "Wine makes a terminal the program's Windows console, which its conhost "
                                     "draws with escape codes of its own: the bytes are not the program's";

bool on_a_terminal(Output output)
{
    return output == Output::terminal || output == Output::hung_up_terminal ||
           output == Output::stopped_terminal;
}

class StandardOutputTo : public testing::TestWithParam<OutputCase> {};

TEST_P(StandardOutputTo, GetsExactlyTheTable)
{
    if (on_a_terminal(GetParam().output) && windows_program()) {
        GTEST_SKIP() << wine_console;
    }
    EXPECT_TRUE(
        printed_table(run_times_table({.output = GetParam().output, .slow_reader = GetParam().slow_reader})));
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
                             OutputCase{"RegularFile", Output::regular_file},
                             // A program, or what runs it, that makes a pipe non-blocking and then
                             // loses the table when the reader falls behind (EAGAIN), or that does
                             // not wait for a full pipe to drain: the pipe is full when it starts.
                             OutputCase{"PipeWithASlowReader", Output::pipe, true},
                             // A program that writes otherwise to a terminal (colours, alignment), or
                             // that takes a terminal's line buffering for a flush that cannot fail.
                             OutputCase{"Terminal", Output::terminal}),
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
    if (wasi_program()) {
        GTEST_SKIP() << "node, which runs the module, ignores SIGPIPE: StandardOutputFails/ReaderGone checks "
                        "what the module sees instead";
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
    const char* not_on_wasi = nullptr;     // why it cannot apply to a WASI module under node
};

// The text of EIO: WASI's C library (musl's texts) words it otherwise than glibc and
// Microsoft's runtime.
const char* input_output_error()
{
    return wasi_program() ? "I/O error" : "Input/output error";
}

class StandardOutputFails : public testing::TestWithParam<WriteFailure> {};

TEST_P(StandardOutputFails, OneDiagnosticLineAndStatusOne)
{
    const WriteFailure& failure = GetParam();
    if (failure.not_on_windows != nullptr && windows_program()) {
        GTEST_SKIP() << failure.not_on_windows;
    }
    if (failure.not_on_wasi != nullptr && wasi_program()) {
        GTEST_SKIP() << failure.not_on_wasi;
    }
    if (on_a_terminal(failure.launch.output) && windows_program()) {
        GTEST_SKIP() << wine_console;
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
        // Standard error is a pipe that is full when the program starts: a program, or what
        // runs it, that makes standard error non-blocking, or gives up on a write that has to
        // wait, loses the line that says why the table is missing.
        {.name = "FullDeviceErrorReaderSlow",
         .launch = {.output = Output::dev_full, .slow_reader = true},
         .reason = "No space left on device"},
        {.name = "Closed",
         .launch = {.output = Output::closed},
         .reason = "Bad file descriptor",
         .not_on_wasi = "node opens /dev/null in place of a closed standard output before the module runs"},
        {.name = "ReaderGoneSigpipeIgnored",
         .launch = {.output = Output::widowed_pipe, .ignore_sigpipe = true},
         .reason = "Broken pipe"},
    };
    if (windows_program() || wasi_program()) {
        // Without SIGPIPE, a reader that has gone is a write error like the others.
        failures.push_back(
            {.name = "ReaderGone", .launch = {.output = Output::widowed_pipe}, .reason = "Broken pipe"});
    }
    // Every write succeeds, but the file system reports the failure at close. Windows has
    // no such file system at hand: there the close fails as it does for a handle that
    // its parent protected from closing.
    failures.push_back({.name = "CloseFails",
                        .launch = {.output = Output::regular_file, .close_of_output_fails = true},
                        .reason = windows_program() ? "Bad file descriptor" : input_output_error(),
                        .bytes_kept = whole_table});
    // A terminal that has hung up, and one whose output is stopped (Ctrl-S) and whose
    // writes would block. Where the C library buffers by lines, as on a terminal, a failed
    // flush may leave the C++ stream good: only the C stream's error indicator shows it.
    failures.push_back({.name = "TerminalHungUp",
                        .launch = {.output = Output::hung_up_terminal},
                        .reason = input_output_error()});
    failures.push_back({.name = "TerminalStopped",
                        .launch = {.output = Output::stopped_terminal},
                        .reason = "Resource temporarily unavailable"});
    // The third line's write fails and the others would succeed: the program must stop
    // there, with the first two lines written, and not go on as if the line had gone out.
    const std::vector<std::string> lines = expected_lines();
    for (const OutputCase output :
         {OutputCase{.name = "TerminalThirdLineFails", .output = Output::terminal},
          OutputCase{.name = "FileThirdLineFails", .output = Output::regular_file}}) {
        failures.push_back({.name = output.name,
                            .launch = {.output = output.output, .failing_write_size = lines.at(2).size()},
                            .reason = input_output_error(),
                            .bytes_kept = lines.at(0).size() + lines.at(1).size(),
                            .not_on_windows = "Wine writes through a descriptor of its own, which the "
                                              "failing write on descriptor 1 does not reach",
                            .not_on_wasi = "node writes each line with writev, whose length the "
                                           "failing write does not see"});
    }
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

// The suite itself may be started with standard streams closed (`times-table-tests <&- >&-`).
// The descriptors it then opens for a case take those numbers, and the program must still
// get what the case asks for: here /dev/full, not a closed standard output.
TEST(StandardOutput, IsWhatTheCaseAsksWhenTheSuiteHasNoStandardStreams)
{
    // The suite's own standard input and output, put back however the case ends.
    class ClosedForTheCase {
    public:
        ClosedForTheCase()
        {
            // What gtest has written so far goes out before descriptor 1 closes; if it cannot, it is lost.
            static_cast<void>(std::fflush(stdout));
            for (int fd = 0; fd < 2; ++fd) {
                saved_.at(static_cast<std::size_t>(fd)) = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
                ::close(fd);
            }
        }
        ClosedForTheCase(const ClosedForTheCase&) = delete;
        ClosedForTheCase& operator=(const ClosedForTheCase&) = delete;
        ~ClosedForTheCase()
        {
            for (int fd = 0; fd < 2; ++fd) {
                ::dup2(saved_.at(static_cast<std::size_t>(fd)), fd);
                ::close(saved_.at(static_cast<std::size_t>(fd)));
            }
        }

    private:
        std::array<int, 2> saved_{};
    };
    Outcome outcome;
    {
        const ClosedForTheCase closed;
        outcome = run_times_table({.output = Output::dev_full});
    }
    EXPECT_TRUE(reported_write_error(outcome, "times-table: write error: No space left on device", 0));
}
