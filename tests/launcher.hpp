// Starts the built times-table program with chosen arguments, environment,
// standard input and standard output, and collects what it did.
//
// The program under test is the one built beside the suite, unless the environment
// variable TIMES_TABLE_WINDOWS_PROGRAM names a Windows build of it: that one runs
// through the emulator that TIMES_TABLE_EMULATOR names (Wine), and the suite expects
// what Windows does instead: CR LF line ends, and no SIGPIPE.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

enum class Input : unsigned char {
    closed,       // descriptor 0 not open
    dev_null,     // /dev/null: end of file at once
    silent_pipe,  // a pipe whose writer stays open and never writes: a read would block
    terminal,     // a pseudo-terminal nobody types into
};

enum class Output : unsigned char {
    pipe,          // an ordinary pipe
    packet_pipe,   // a Linux packet-mode pipe: each read returns exactly one write
    regular_file,  // a temporary file
    dev_full,      // /dev/full: every write fails with ENOSPC
    closed,        // descriptor 1 not open
    widowed_pipe,  // a pipe whose read end is already closed
};

struct Launch {
    std::vector<std::string> arguments{};                   // after the program's name
    std::optional<std::vector<std::string>> environment{};  // unset: inherit the test's own
    Input input = Input::dev_null;
    Output output = Output::pipe;
    bool ignore_sigpipe = false;
    bool close_of_output_fails = false;              // close(1) fails with EIO, as on NFS after a lost write
    std::optional<unsigned long> file_size_limit{};  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
};

struct Outcome {
    std::string standard_output;
    std::vector<std::string> writes;  // Output::packet_pipe only: one entry per write
    std::string standard_error;
    std::vector<std::string> error_writes;  // one entry per write to standard error
    std::optional<int> exit_status;         // set when the program exited normally
    std::optional<int> signal;              // set when a signal ended it
    bool timed_out = false;                 // killed after the time limit
};

// True when the program under test is the Windows one.
bool testing_windows_program();

// What the program ends a line with: "\n", or "\r\n" on Windows.
std::string line_end();

// Runs the program under test; never waits longer than a few seconds.
Outcome run_times_table(const Launch& launch);

// The table the program must write, read from the fixture kept with the tests.
std::string expected_table();
std::vector<std::string> expected_lines();

// Succeeds when the run wrote exactly the table, nothing on standard error, and exited with 0.
testing::AssertionResult printed_table(const Outcome& outcome);

// Names each case of a parameterised test after its `name` field.
struct NamedAfterCase {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& test) const
    {
        return test.param.name;
    }
};
