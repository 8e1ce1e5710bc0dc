#include "launcher.hpp"

#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto time_limit = std::chrono::seconds(10);
constexpr std::size_t read_size = 65536;  // all that a default pipe holds
constexpr std::size_t terminal_name_size = 128;
// What the child exits with when it cannot become the program, as a shell would.
constexpr int status_setup_failed = 126;
constexpr int status_exec_failed = 127;

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Owns one file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd)
    {
        if (fd_ < 0) {
            fail("opening a descriptor");
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Pipe make_pipe(int extra_flags = 0)
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC | extra_flags) != 0) {
        fail("pipe2");
    }
    return {.read_end = Descriptor(fds[0]), .write_end = Descriptor(fds[1])};
}

Descriptor open_file(const char* path, int flags)
{
    return Descriptor(::open(path, flags | O_CLOEXEC));
}

// What the child gets as one of its standard streams, and what the parent
// must hold open (or read from) while the child runs.
struct Stream {
    Descriptor for_child;  // unset: the child has this descriptor closed
    Descriptor for_parent;
    bool is_file = false;  // for_parent is a file to read back once the child has ended
};

Stream prepare_input(Input input)
{
    Stream stream;
    switch (input) {
    case Input::closed:
        break;
    case Input::dev_null:
        stream.for_child = open_file("/dev/null", O_RDONLY);
        break;
    case Input::silent_pipe: {
        Pipe pipe = make_pipe();
        stream.for_child = std::move(pipe.read_end);
        stream.for_parent = std::move(pipe.write_end);
        break;
    }
    case Input::terminal: {
        stream.for_parent = Descriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        std::array<char, terminal_name_size> name{};
        if (::grantpt(stream.for_parent.get()) != 0 || ::unlockpt(stream.for_parent.get()) != 0 ||
            ::ptsname_r(stream.for_parent.get(), name.data(), name.size()) != 0) {
            fail("setting up a pseudo-terminal");
        }
        stream.for_child = open_file(name.data(), O_RDWR | O_NOCTTY);
        break;
    }
    }
    return stream;
}

Stream prepare_output(Output output)
{
    Stream stream;
    switch (output) {
    case Output::pipe:
    case Output::packet_pipe: {
        Pipe pipe = make_pipe(output == Output::packet_pipe ? O_DIRECT : 0);
        stream.for_child = std::move(pipe.write_end);
        stream.for_parent = std::move(pipe.read_end);
        break;
    }
    case Output::regular_file: {
        const char* directory = std::getenv("TMPDIR");
        std::string path = std::string(directory != nullptr ? directory : "/tmp") + "/times-table-XXXXXX";
        stream.for_parent = Descriptor(::mkostemp(path.data(), O_CLOEXEC));
        ::unlink(path.c_str());
        stream.for_child = Descriptor(::fcntl(stream.for_parent.get(), F_DUPFD_CLOEXEC, 0));
        stream.is_file = true;
        break;
    }
    case Output::dev_full:
        stream.for_child = open_file("/dev/full", O_WRONLY);
        break;
    case Output::closed:
        break;
    case Output::widowed_pipe:
        stream.for_child = make_pipe().write_end;  // the read end closes right here
        break;
    }
    return stream;
}

// From here on, close(1) fails with EIO in this process and the program it becomes, as it
// does on a file system that reports a failed write only at close. Once the process has
// given up gaining privileges (PR_SET_NO_NEW_PRIVS) this needs none, static programs included.
// The filter does not check the system-call ABI: the program is built for the launcher's own.
bool make_close_of_standard_output_fail()
{
    static_assert(std::endian::native == std::endian::little, "the filter reads the low half of args[0]");
    auto filter = std::to_array<sock_filter>({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
    });
    const sock_fprog program{.len = static_cast<unsigned short>(filter.size()), .filter = filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

[[noreturn]] void exec_child(const std::array<int, 3>& streams, const Launch& launch, char* const* argv,
                             char* const* envp)
{
    for (int target = 0; target < 3; ++target) {
        const int source = streams.at(static_cast<std::size_t>(target));
        if (source < 0) {
            ::close(target);
        } else if (::dup2(source, target) < 0) {
            ::_exit(status_setup_failed);
        }
    }
    if (std::signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL) == SIG_ERR) {
        ::_exit(status_setup_failed);
    }
    if (launch.file_size_limit) {
        const rlimit limit{.rlim_cur = *launch.file_size_limit, .rlim_max = *launch.file_size_limit};
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(status_setup_failed);
        }
    }
    if (launch.close_of_output_fails && !make_close_of_standard_output_fail()) {
        ::_exit(status_setup_failed);
    }
    ::execve(argv[0], argv, envp);
    ::_exit(status_exec_failed);
}

std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string read_file(int fd)
{
    std::string text;
    std::array<char, read_size> buffer{};
    ssize_t count = ::pread(fd, buffer.data(), buffer.size(), 0);
    while (count > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(count));
        count = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
    }
    return text;
}

// Appends what one read of a pipe returns to `text` and, when `writes` is given, to it as
// an entry of its own: a packet-mode pipe hands over exactly one write per read.
// Returns false at end of file.
bool read_chunk(int fd, std::string& text, std::vector<std::string>* writes)
{
    std::array<char, read_size> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count <= 0) {
        return false;
    }
    const std::string chunk(buffer.data(), static_cast<std::size_t>(count));
    text += chunk;
    if (writes != nullptr) {
        writes->push_back(chunk);
    }
    return true;
}

// Reads the program's output and error pipes until both reach end of file, or until the
// program has ended and left nothing more in them: processes it started, such as an
// emulator's server, may hold the pipes open long after. Returns false when the time
// limit passed first.
bool collect(int output_pipe, int error_pipe, int program_ended, bool record_writes, Outcome& outcome,
             Clock::time_point deadline)
{
    std::array<pollfd, 3> watched{pollfd{.fd = output_pipe, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = error_pipe, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = program_ended, .events = POLLIN, .revents = 0}};
    auto& [output, error, program] = watched;
    while (output.fd >= 0 || error.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        const bool ended = program.fd < 0;  // poll leaves negative descriptors alone
        const int ready = ::poll(watched.data(), watched.size(), ended ? 0 : static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
        if (ready == 0 && ended) {
            return true;  // everything the program wrote has been read
        }
        if (ready <= 0) {
            continue;
        }
        if (program.revents != 0) {
            program.fd = -1;
        }
        if (output.revents != 0 &&
            !read_chunk(output.fd, outcome.standard_output, record_writes ? &outcome.writes : nullptr)) {
            output.fd = -1;
        }
        if (error.revents != 0 && !read_chunk(error.fd, outcome.standard_error, &outcome.error_writes)) {
            error.fd = -1;
        }
    }
    return true;
}

// Reaps the child, killing it if it outlives the deadline.
void reap(pid_t child, Outcome& outcome, Clock::time_point deadline)
{
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(child, &status, outcome.timed_out ? 0 : WNOHANG);
        if (reaped == child) {
            break;
        }
        if (reaped < 0 && errno != EINTR) {
            fail("waitpid");
        }
        if (reaped == 0 && Clock::now() >= deadline) {
            outcome.timed_out = true;
            ::kill(child, SIGKILL);
        } else if (reaped == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (WIFEXITED(status)) {
        outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

struct ProgramUnderTest {
    std::vector<std::string> command;  // the emulator, if there is one, then the program
    bool windows = false;
};

const ProgramUnderTest& program_under_test()
{
    static const ProgramUnderTest program = [] {
        const char* windows_program = std::getenv("TIMES_TABLE_WINDOWS_PROGRAM");
        if (windows_program == nullptr || *windows_program == '\0') {
            return ProgramUnderTest{.command = {TIMES_TABLE_PROGRAM}, .windows = false};
        }
        const char* emulator = std::getenv("TIMES_TABLE_EMULATOR");
        if (emulator == nullptr || *emulator == '\0') {
            throw std::runtime_error("TIMES_TABLE_WINDOWS_PROGRAM is set, TIMES_TABLE_EMULATOR is not");
        }
        return ProgramUnderTest{.command = {emulator, windows_program}, .windows = true};
    }();
    return program;
}

std::string read_fixture()
{
    const std::string path =
        std::string(TIMES_TABLE_FIXTURES) + (testing_windows_program() ? "/table-crlf.txt" : "/table.txt");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

Outcome run_times_table(const Launch& launch)
{
    std::vector<std::string> arguments = program_under_test().command;
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = launch.environment.value_or(std::vector<std::string>{});
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);

    Stream input = prepare_input(launch.input);
    Stream output = prepare_output(launch.output);
    Pipe error = make_pipe(O_DIRECT);  // packet mode, to tell each write apart

    const auto deadline = Clock::now() + time_limit;
    const pid_t child = ::fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        exec_child({input.for_child.get(), output.for_child.get(), error.write_end.get()}, launch,
                   argv.data(), launch.environment ? envp.data() : environ);
    }
    // Only the child may hold these, so that end of file shows when it is done.
    output.for_child = Descriptor();
    error.write_end = Descriptor();

    Outcome outcome;
    const int output_pipe = output.is_file ? -1 : output.for_parent.get();
    // Readable once the child has ended. The system call is made directly: the header of
    // Debian 12's glibc before 2.36-9+deb12u15 declares pidfd_open without C linkage.
    const Descriptor program_ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    outcome.timed_out = !collect(output_pipe, error.read_end.get(), program_ended.get(),
                                 launch.output == Output::packet_pipe, outcome, deadline);
    if (outcome.timed_out) {
        ::kill(child, SIGKILL);
    }
    reap(child, outcome, deadline);
    if (output.is_file) {
        outcome.standard_output = read_file(output.for_parent.get());
    }
    return outcome;
}

bool testing_windows_program()
{
    return program_under_test().windows;
}

std::string line_end()
{
    return testing_windows_program() ? "\r\n" : "\n";
}

std::string expected_table()
{
    static const std::string table = read_fixture();
    return table;
}

testing::AssertionResult printed_table(const Outcome& outcome)
{
    if (outcome.timed_out) {
        return testing::AssertionFailure() << "still running after the time limit";
    }
    if (outcome.exit_status != 0) {
        return testing::AssertionFailure() << "did not exit with status 0";
    }
    if (!outcome.standard_error.empty()) {
        return testing::AssertionFailure() << "wrote to standard error: " << outcome.standard_error;
    }
    if (outcome.standard_output != expected_table()) {
        return testing::AssertionFailure() << "wrote something other than the table:\n"
                                           << testing::PrintToString(outcome.standard_output);
    }
    return testing::AssertionSuccess();
}

std::vector<std::string> expected_lines()
{
    std::vector<std::string> lines;
    std::istringstream table(expected_table());
    for (std::string line; std::getline(table, line);) {
        lines.push_back(line + '\n');
    }
    return lines;
}
