// Starts the times-table program with chosen arguments, environment, standard input and
// standard output, and collects what it did. Needs Linux, and nothing of the test framework,
// so that cross builds can compile it for every architecture.
//
// The program under test is the one built beside the suite. A build for another platform
// is tested by the same suite, built for this machine and told through its environment:
//   TIMES_TABLE_PROGRAM               the program to start (a name without a slash is
//                                     looked for on PATH)
//   TIMES_TABLE_EMULATOR              the command that runs it (qemu-user, Wine, node), words
//                                     separated by spaces, in which a backslash takes the
//                                     character after it as it is (`\ ` a space within a
//                                     word, `\\` a backslash); the first is looked for on PATH
//   TIMES_TABLE_EMULATOR_ENVIRONMENT  the names of the variables the emulator needs in every
//                                     run, separated by spaces: passed on from the suite's
//                                     own environment even where a case gives an empty one
//   TIMES_TABLE_PLATFORM              windows for a Windows program: its lines end in CR LF,
//                                     and it has no SIGPIPE and no file-size limit; wasi
//                                     for a WebAssembly module under a WASI runtime; linux
//                                     (the default) otherwise
//   TIMES_TABLE_PROTECTING_PARENT     for a Windows program: a Windows program that starts
//                                     the program given as its argument with a standard
//                                     output protected from closing (so that closing it
//                                     fails), run through the emulator too
// TIMES_TABLE_ARCH, which chooses the linux preset's build, is left to the presets. Any
// other TIMES_TABLE_ variable is a mistake, such as a misspelt name, and an error.
#ifndef TIMES_TABLE_TESTS_LAUNCHER_HPP
#define TIMES_TABLE_TESTS_LAUNCHER_HPP

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class Input : unsigned char {
    closed,       // descriptor 0 not open
    dev_null,     // /dev/null: end of file at once
    silent_pipe,  // a pipe whose writer stays open and never writes: a read would block
    terminal,     // a pseudo-terminal nobody types into
};

enum class Output : unsigned char {
    pipe,              // an ordinary pipe
    packet_pipe,       // a Linux packet-mode pipe: each read returns exactly one write
    regular_file,      // a temporary file
    dev_full,          // /dev/full: every write fails with ENOSPC
    closed,            // descriptor 1 not open
    widowed_pipe,      // a pipe whose read end is already closed
    nearly_full_disk,  // a file on a file system with space_on_nearly_full_disk bytes left
    terminal,          // a pseudo-terminal in raw mode, so that the bytes arrive as written
    hung_up_terminal,  // a pseudo-terminal whose other end closed before the start: writes fail with EIO
    stopped_terminal,  // a pseudo-terminal whose output is stopped (as by Ctrl-S), open non-blocking:
                       // writes fail with EAGAIN
};

// Output::nearly_full_disk: what the program can write before the disk is full. Making such
// a disk needs can_mount_file_systems().
constexpr std::size_t space_on_nearly_full_disk = 100;

struct Launch {
    std::vector<std::string> arguments{};                   // after the program's name
    std::optional<std::vector<std::string>> environment{};  // unset: inherit the test's own
    Input input = Input::dev_null;
    Output output = Output::pipe;
    bool ignore_sigpipe = false;
    bool close_of_output_fails = false;               // close(1) fails with EIO, as on NFS after a lost write
    std::optional<std::size_t> failing_write_size{};  // a write of this many bytes to descriptor 1 fails
                                                      // with EIO (Linux programs only)
    std::optional<unsigned long> file_size_limit{};   // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
    bool slow_reader = false;  // the program's pipes (standard error, and standard output if it is
                               // one) are full when it starts, and the suite reads them only after
                               // slow_reader_delay: every write waits for the reader
};

// Launch::slow_reader: how long the suite leaves the program's pipes full.
constexpr std::chrono::milliseconds slow_reader_delay{1000};

struct Outcome {
    std::string standard_output;
    std::vector<std::string> writes;  // Output::packet_pipe only: one entry per write
    std::string standard_error;
    std::vector<std::string> error_writes;     // one entry per write to standard error
    std::vector<std::string> streams_changed;  // the standard streams whose blocking mode the run
                                               // changed ("standard output", ...): the mode belongs
                                               // to the open file, which others may share
    std::optional<int> exit_status;            // set when the program exited normally
    std::optional<int> signal;                 // set when a signal ended it
    std::string start_failure;                 // what kept it from starting, if anything:
                                               // "could not start <path>: <reason>"
    bool timed_out = false;                    // killed after the time limit
};

// What the suite tests, as its environment says (see above).
struct ProgramUnderTest {
    std::string program;                            // as it is started
    std::vector<std::string> emulator;              // the emulator's command, if there is one
    std::vector<std::string> emulator_environment;  // NAME=VALUE, added to every environment a case gives
    std::string protecting_parent;                  // a Windows program's protecting parent, if any
};

// Read from the environment once; throws std::runtime_error, saying why, where the settings
// are wrong (an unknown variable, a platform that is none, an emulator not on PATH).
const ProgramUnderTest& program_under_test();

// Runs the program under test; never waits longer than its time limit (a minute).
Outcome run_times_table(const Launch& launch);

// True when this process may mount file systems in a mount namespace of its own (as root),
// which it then enters.
bool can_mount_file_systems();

// True when the program under test is a Windows program.
bool windows_program();

// True when the program under test is a WASI module, which its runtime runs.
bool wasi_program();

// What the program ends a line with: "\n", or "\r\n" on Windows.
std::string line_end();

#endif  // TIMES_TABLE_TESTS_LAUNCHER_HPP
