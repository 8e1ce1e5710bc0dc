#include "launcher.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>  // PIPE_BUF
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// A guard against a program that hangs (waiting for input, say), not a speed test: a loaded
// machine with two CPUs can take many seconds to start Wine or node, and a hung program
// fails all the same, only later.
constexpr auto time_limit = std::chrono::seconds(60);
constexpr std::size_t read_size = 65536;  // all that a default pipe holds
constexpr std::size_t terminal_name_size = 128;
// What the child exits with when it cannot become the program, as a shell would.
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

Descriptor open_file(const char* path, int flags, mode_t mode = 0)
{
    return Descriptor(::open(path, flags | O_CLOEXEC, mode));
}

// A name for a new file or folder in the temporary folder, for mkostemp or mkdtemp.
std::string temporary_template(const char* name)
{
    const char* directory = std::getenv("TMPDIR");
    return std::string(directory != nullptr ? directory : "/tmp") + "/" + name + "-XXXXXX";
}

void write_all(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(count);
    }
}

// What the child gets as one of its standard streams, and what the parent
// must hold open (or read from) while the child runs.
struct Stream {
    Descriptor for_child;  // unset: the child has this descriptor closed
    Descriptor for_parent;
    bool is_file = false;    // for_parent is a file to read back once the child has ended
    off_t read_from = 0;     // where in that file the child's output begins
    std::size_t filler = 0;  // what the parent wrote to a pipe before the start, to read past
};

// Fills a pipe to the brim, as a reader that is behind would leave it, and returns how many
// bytes that took. The writes are non-blocking, and the write end is given back its blocking
// mode afterwards: the mode belongs to the open file, which the child gets. A packet-mode
// pipe holds a number of writes rather than of bytes, so it gets writes of one byte.
std::size_t fill(const Pipe& pipe, bool packets)
{
    const int fd = pipe.write_end.get();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        fail("making a pipe non-blocking to fill it");
    }
    const std::string chunk(packets ? 1 : PIPE_BUF, '.');
    std::size_t written = 0;
    for (;;) {
        const ssize_t count = ::write(fd, chunk.data(), chunk.size());
        if (count < 0) {
            if (errno != EAGAIN) {
                fail("filling a pipe");
            }
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fcntl(fd, F_SETFL, flags) != 0) {
        fail("making a pipe blocking again");
    }
    return written;
}

// A new pseudo-terminal: the parent holds its master side, the child gets the terminal
// itself, opened with `flags` as well.
Stream pseudo_terminal(int flags)
{
    Stream stream;
    stream.for_parent = Descriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    std::array<char, terminal_name_size> name{};
    if (::grantpt(stream.for_parent.get()) != 0 || ::unlockpt(stream.for_parent.get()) != 0 ||
        ::ptsname_r(stream.for_parent.get(), name.data(), name.size()) != 0) {
        fail("setting up a pseudo-terminal");
    }
    stream.for_child = open_file(name.data(), O_RDWR | O_NOCTTY | flags);
    return stream;
}

// A pseudo-terminal for the program's output, in raw mode so that the bytes arrive as
// written (no line end turned into CR LF); hung up or stopped as asked.
Stream output_terminal(Output output)
{
    Stream stream = pseudo_terminal(output == Output::stopped_terminal ? O_NONBLOCK : 0);
    const int terminal = stream.for_child.get();
    termios settings{};
    if (::tcgetattr(terminal, &settings) != 0) {
        fail("tcgetattr");
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(terminal, TCSANOW, &settings) != 0) {
        fail("tcsetattr");
    }
    if (output == Output::stopped_terminal && ::tcflow(terminal, TCOOFF) != 0) {
        fail("stopping the terminal's output");
    }
    if (output == Output::hung_up_terminal) {
        stream.for_parent = Descriptor();  // closing the master side hangs the terminal up
    }
    return stream;
}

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
    case Input::terminal:
        stream = pseudo_terminal(0);
        break;
    }
    return stream;
}

// A file system of one page (tmpfs) holding a file that fills all of it but
// space_on_nearly_full_disk bytes, which the child appends to. The file system is
// detached at once: the two descriptors keep it alive, and nothing is left to clean up.
Stream file_on_nearly_full_disk()
{
    if (!can_mount_file_systems()) {
        fail("entering a mount namespace of the test's own");
    }
    std::string directory = temporary_template("times-table-disk");
    if (::mkdtemp(directory.data()) == nullptr) {
        fail("mkdtemp");
    }
    const auto page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::string options = "size=" + std::to_string(page_size);
    if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        const int error = errno;
        ::rmdir(directory.c_str());
        errno = error;
        fail("mounting a tmpfs");
    }
    const std::string path = directory + "/output";
    Stream stream;
    stream.for_parent = open_file(path.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    write_all(stream.for_parent.get(), std::string(page_size - space_on_nearly_full_disk, '.'));
    stream.for_child = open_file(path.c_str(), O_WRONLY | O_APPEND);
    if (::umount2(directory.c_str(), MNT_DETACH) != 0 || ::rmdir(directory.c_str()) != 0) {
        fail("detaching the tmpfs");
    }
    stream.is_file = true;
    stream.read_from = static_cast<off_t>(page_size - space_on_nearly_full_disk);
    return stream;
}

Stream prepare_output(Output output, bool full)
{
    Stream stream;
    switch (output) {
    case Output::pipe:
    case Output::packet_pipe: {
        const bool packets = output == Output::packet_pipe;
        Pipe pipe = make_pipe(packets ? O_DIRECT : 0);
        if (full) {
            stream.filler = fill(pipe, packets);
        }
        stream.for_child = std::move(pipe.write_end);
        stream.for_parent = std::move(pipe.read_end);
        break;
    }
    case Output::regular_file: {
        std::string path = temporary_template("times-table");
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
    case Output::nearly_full_disk:
        stream = file_on_nearly_full_disk();
        break;
    case Output::terminal:
    case Output::hung_up_terminal:
    case Output::stopped_terminal:
        stream = output_terminal(output);
        break;
    }
    return stream;
}

// The system-call ABIs that programs started here may use, each with its numbers for close
// and write: the launcher's own and, on 64-bit x86 and Arm, the 32-bit one the kernel runs as
// well (an i386 or armhf program started directly, as Debian's multiarch allows). A program
// under qemu-user or Wine makes its calls through the emulator, in the launcher's own ABI.
struct Abi {
    std::uint32_t architecture;  // AUDIT_ARCH_*, or 0 where the launcher does not know its own
    std::uint32_t close;
    std::uint32_t write;
};
// The launcher's own ABI, and the 32-bit one of i386 and the Arm EABI beside a 64-bit one.
constexpr Abi native(std::uint32_t architecture)
{
    return {.architecture = architecture, .close = SYS_close, .write = SYS_write};
}
constexpr Abi compat(std::uint32_t architecture)
{
    constexpr std::uint32_t close = 6;
    constexpr std::uint32_t write = 4;
    return {.architecture = architecture, .close = close, .write = write};
}
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::array abis{native(AUDIT_ARCH_X86_64), compat(AUDIT_ARCH_I386)};
#elif defined(__aarch64__) && defined(__AARCH64EL__)
constexpr std::array abis{native(AUDIT_ARCH_AARCH64), compat(AUDIT_ARCH_ARM)};
#elif defined(__i386__)
constexpr std::array abis{native(AUDIT_ARCH_I386)};
#elif defined(__arm__) && defined(__ARMEL__)
constexpr std::array abis{native(AUDIT_ARCH_ARM)};
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
constexpr std::array abis{native(AUDIT_ARCH_PPC64LE)};
#elif defined(__s390x__)
constexpr std::array abis{native(AUDIT_ARCH_S390X)};
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::array abis{native(AUDIT_ARCH_RISCV64)};
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABI64
constexpr std::array abis{native(AUDIT_ARCH_MIPSEL64)};
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABIO32
constexpr std::array abis{native(AUDIT_ARCH_MIPSEL)};
#elif defined(__loongarch__) && __loongarch_grlen == 64
constexpr std::array abis{native(AUDIT_ARCH_LOONGARCH64)};
#else
constexpr std::array abis{native(0)};
#endif

// The low half of a number, which is all of it that a seccomp filter compares.
constexpr std::uint32_t low_half(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value);
}

// Where the low half of a call's 64-bit argument lies: first on little-endian machines,
// last on big-endian ones.
constexpr std::uint32_t argument(std::size_t index)
{
    return low_half(offsetof(seccomp_data, args) + (index * sizeof(std::uint64_t)) +
                    (std::endian::native == std::endian::big ? sizeof(std::uint32_t) : 0));
}

// A seccomp filter that makes close(1), a write of a given size to descriptor 1, or both,
// fail with EIO, and lets every other call through. Made before the fork: the child must
// not allocate.
class FaultFilter {
public:
    FaultFilter(bool close_fails, std::optional<std::size_t> failing_write_size)
    {
        for (const Abi& abi : abis) {
            const std::size_t block = at_;
            const std::size_t write_check = block + 6;
            emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
            if (abi.architecture != 0) {
                emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, abi.architecture, 0, to(block + per_abi)));
            } else {
                emit(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0));  // any architecture
            }
            emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
            // close(1)
            if (close_fails) {
                emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, abi.close, 0, to(write_check)));
            } else {
                emit(BPF_JUMP(BPF_JMP | BPF_JA, to(write_check), 0, 0));
            }
            emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(0)));
            emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, to(deny), to(allow)));
            // write(1, ..., failing_write_size)
            if (failing_write_size) {
                emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, abi.write, 0, to(allow)));
            } else {
                emit(BPF_JUMP(BPF_JMP | BPF_JA, to(allow), 0, 0));
            }
            emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(0)));
            emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 0, to(allow)));
            emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)));
            emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, low_half(failing_write_size.value_or(0)), to(deny),
                          to(allow)));
        }
        emit(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        emit(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
    }

    // From here on the chosen calls fail in this process and the program it becomes. Once
    // the process has given up gaining privileges (PR_SET_NO_NEW_PRIVS) this needs none,
    // static programs included.
    [[nodiscard]] bool install()
    {
        const sock_fprog program{.len = static_cast<unsigned short>(code_.size()), .filter = code_.data()};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }

private:
    static constexpr std::size_t per_abi = 11;
    static constexpr std::size_t allow = per_abi * abis.size();
    static constexpr std::size_t deny = allow + 1;

    void emit(sock_filter instruction) { code_.at(at_++) = instruction; }
    // How far the instruction about to be emitted jumps to reach `target`.
    [[nodiscard]] unsigned char to(std::size_t target) const
    {
        return static_cast<unsigned char>(target - at_ - 1);
    }

    std::array<sock_filter, deny + 1> code_{};
    std::size_t at_ = 0;
};

// What the child tells the parent, through a pipe that closes when the exec succeeds, when
// it could not become the program: the step that failed, and its errno.
enum class ChildStep : unsigned char { standard_streams, sigpipe, file_size_limit, failing_calls, exec };
struct StartReport {
    ChildStep step;
    int error;
};

[[noreturn]] void give_up(int report, ChildStep step)
{
    const StartReport failure{.step = step, .error = errno};
    // Nothing to do if the parent cannot hear it: the exit status still shows a failure.
    [[maybe_unused]] const ssize_t written = ::write(report, &failure, sizeof failure);
    ::_exit(status_exec_failed);
}

// The first descriptor above the standard ones that is free.
constexpr int first_free = 3;

[[noreturn]] void exec_child(const std::array<int, 3>& streams, int report, const Launch& launch,
                             FaultFilter* faults, char* const* argv, char* const* envp)
{
    // The suite may have been started with a standard stream closed, and then have opened
    // one of the program's streams under that number. Lifting every stream above the
    // standard descriptors first means none is closed or overwritten before it is in place,
    // and dup2 clears close-on-exec, which it leaves set for a descriptor onto itself.
    report = ::fcntl(report, F_DUPFD_CLOEXEC, first_free);
    std::array<int, 3> lifted{};
    for (std::size_t target = 0; target < lifted.size(); ++target) {
        const int source = streams.at(target);
        lifted.at(target) = source < 0 ? -1 : ::fcntl(source, F_DUPFD_CLOEXEC, first_free);
        if (report < 0 || (source >= 0 && lifted.at(target) < 0)) {
            give_up(report, ChildStep::standard_streams);
        }
    }
    for (int target = 0; target < 3; ++target) {
        const int source = lifted.at(static_cast<std::size_t>(target));
        if (source < 0) {
            ::close(target);
        } else if (::dup2(source, target) < 0) {
            give_up(report, ChildStep::standard_streams);
        }
    }
    if (std::signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL) == SIG_ERR) {
        give_up(report, ChildStep::sigpipe);
    }
    if (launch.file_size_limit) {
        const rlimit limit{.rlim_cur = *launch.file_size_limit, .rlim_max = *launch.file_size_limit};
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            give_up(report, ChildStep::file_size_limit);
        }
    }
    if (faults != nullptr && !faults->install()) {
        give_up(report, ChildStep::failing_calls);
    }
    ::execve(argv[0], argv, envp);
    give_up(report, ChildStep::exec);
}

// Empty when the child became the program; otherwise what it could not do, and why.
std::string read_start_report(int report, const std::string& started)
{
    StartReport failure{};
    ssize_t count = -1;
    do {
        count = ::read(report, &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    if (std::cmp_not_equal(count, sizeof failure)) {
        return "";  // end of file: the exec closed the pipe
    }
    const std::string reason = std::strerror(failure.error);
    switch (failure.step) {
    case ChildStep::standard_streams:
        return "could not give the program its standard streams: " + reason;
    case ChildStep::sigpipe:
        return "could not set SIGPIPE's action: " + reason;
    case ChildStep::file_size_limit:
        return "could not set the file-size limit: " + reason;
    case ChildStep::failing_calls:
        return "could not install the seccomp filter that makes calls on descriptor 1 fail: " + reason;
    case ChildStep::exec:
        break;
    }
    return "could not start " + started + ": " + reason;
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

std::string read_file(int fd, off_t from)
{
    std::string text;
    std::array<char, read_size> buffer{};
    ssize_t count = ::pread(fd, buffer.data(), buffer.size(), from);
    while (count > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(count));
        count = ::pread(fd, buffer.data(), buffer.size(), from + static_cast<off_t>(text.size()));
    }
    return text;
}

// Where what the program writes to one of its pipes goes.
struct Reading {
    std::string& text;
    std::vector<std::string>* writes;  // when given, one entry per read: a packet-mode pipe
                                       // hands over exactly one write per read
    std::size_t filler;                // the parent's own bytes ahead of the program's, to skip
};

// Appends what one read of a pipe returns, past the parent's filler, to where it goes.
// Returns false at end of file.
bool read_chunk(int fd, Reading& reading)
{
    std::array<char, read_size> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count <= 0) {
        return false;
    }
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
    const std::size_t skipped = std::min(reading.filler, chunk.size());
    reading.filler -= skipped;
    chunk.remove_prefix(skipped);
    if (!chunk.empty()) {
        reading.text += chunk;
        if (reading.writes != nullptr) {
            reading.writes->emplace_back(chunk);
        }
    }
    return true;
}

// Reads what one of the program's pipes has for us, if poll says it has anything, and
// stops watching it at end of file.
void read_if_ready(pollfd& pipe, Reading& reading)
{
    if (pipe.revents != 0 && !read_chunk(pipe.fd, reading)) {
        pipe.fd = -1;  // poll leaves negative descriptors alone
    }
}

// Waits until the program has ended or `until` has come, whichever is first.
void wait_for_end(int program_ended, Clock::time_point until)
{
    pollfd program{.fd = program_ended, .events = POLLIN, .revents = 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return;
        }
        const int ready = ::poll(&program, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return;
        }
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
    }
}

// Reads the program's output and error pipes until the program has ended and left nothing
// more in them, or until the time limit. The pipes need not reach end of file: processes the
// program started, such as an emulator's server, may hold them open long after. Returns
// false when the time limit passed first.
bool collect(int output_pipe, int error_pipe, int program_ended, Reading output_reading,
             Reading error_reading, Clock::time_point deadline)
{
    std::array<pollfd, 3> watched{pollfd{.fd = output_pipe, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = error_pipe, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = program_ended, .events = POLLIN, .revents = 0}};
    auto& [output, error, program] = watched;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        const bool ended = program.fd < 0;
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
        read_if_ready(output, output_reading);
        read_if_ready(error, error_reading);
    }
}

// The standard streams, by number.
constexpr std::array<const char*, 3> stream_names{"standard input", "standard output", "standard error"};

// Whether each of the child's standard streams is in non-blocking mode (O_NONBLOCK), as the
// parent sees it through its own descriptor of the same open file; -1 where it has none.
std::array<int, 3> non_blocking_modes(const std::array<int, 3>& streams)
{
    std::array<int, 3> modes{};
    std::ranges::transform(streams, modes.begin(), [](int fd) {
        const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
        return flags < 0 ? -1 : static_cast<int>((flags & O_NONBLOCK) != 0);
    });
    return modes;
}

// Notes, once each, the streams whose mode is no longer the one the program was given.
void note_changed_modes(const std::array<int, 3>& streams, const std::array<int, 3>& given, Outcome& outcome)
{
    const std::array<int, 3> now = non_blocking_modes(streams);
    for (std::size_t stream = 0; stream < streams.size(); ++stream) {
        const std::string name = stream_names.at(stream);
        if (now.at(stream) != given.at(stream) &&
            std::ranges::find(outcome.streams_changed, name) == outcome.streams_changed.end()) {
            outcome.streams_changed.push_back(name);
        }
    }
}

// How the program ended; it has ended, or has been killed, by the time this is called.
void reap(pid_t child, Outcome& outcome)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    if (WIFEXITED(status)) {
        outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

// The words of an environment variable, separated by spaces, where a backslash takes the
// character after it as it is (`\ ` a space within a word, `\\` a backslash); none when it
// is unset.
std::vector<std::string> words_of(const char* name)
{
    std::vector<std::string> words;
    const char* value = std::getenv(name);
    std::string word;
    bool in_word = false;
    bool escaped = false;
    for (const char c : std::string_view(value != nullptr ? value : "")) {
        if (!escaped && c == '\\') {
            escaped = in_word = true;
        } else if (!escaped && c == ' ') {
            if (in_word) {
                words.push_back(std::exchange(word, {}));
            }
            in_word = false;
        } else {
            word += c;
            in_word = true;
            escaped = false;
        }
    }
    if (escaped) {
        word += '\\';  // a backslash at the very end stands for itself
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

// A command as execve needs it: a name without a slash is looked for on PATH, as a shell
// would (execve itself does not).
std::string find_command(const std::string& name, const char* setting)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error(std::string(setting) + ": no " + name + " on PATH");
}

ProgramUnderTest read_settings()
{
    constexpr std::array known{
        std::string_view("TIMES_TABLE_PROGRAM="),
        std::string_view("TIMES_TABLE_EMULATOR="),
        std::string_view("TIMES_TABLE_EMULATOR_ENVIRONMENT="),
        std::string_view("TIMES_TABLE_PLATFORM="),
        std::string_view("TIMES_TABLE_PROTECTING_PARENT="),
        std::string_view("TIMES_TABLE_ARCH=")};  // the linux preset's choice of build, not the suite's
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view setting(*entry);
        if (setting.starts_with("TIMES_TABLE_") &&
            std::ranges::none_of(known, [&](std::string_view name) { return setting.starts_with(name); })) {
            throw std::runtime_error("unknown setting " + std::string(setting.substr(0, setting.find('='))) +
                                     " (tests/launcher.hpp lists the TIMES_TABLE_ variables)");
        }
    }
    ProgramUnderTest settings;
    const char* chosen = std::getenv("TIMES_TABLE_PROGRAM");
    settings.program = find_command(chosen != nullptr && *chosen != '\0' ? chosen : TIMES_TABLE_PROGRAM,
                                    "TIMES_TABLE_PROGRAM");
    settings.emulator = words_of("TIMES_TABLE_EMULATOR");
    if (!settings.emulator.empty()) {
        settings.emulator.front() = find_command(settings.emulator.front(), "TIMES_TABLE_EMULATOR");
    }
    for (const std::string& name : words_of("TIMES_TABLE_EMULATOR_ENVIRONMENT")) {
        const char* value = std::getenv(name.c_str());
        if (value != nullptr) {
            settings.emulator_environment.push_back(name + "=" + value);
        }
    }
    const char* parent = std::getenv("TIMES_TABLE_PROTECTING_PARENT");
    if (parent != nullptr && *parent != '\0') {
        settings.protecting_parent = find_command(parent, "TIMES_TABLE_PROTECTING_PARENT");
    }
    const char* platform = std::getenv("TIMES_TABLE_PLATFORM");
    const std::string_view platform_name = platform != nullptr ? platform : "linux";
    if (platform_name != "linux" && platform_name != "windows" && platform_name != "wasi") {
        throw std::runtime_error("TIMES_TABLE_PLATFORM is " + std::string(platform_name) +
                                 ", not linux, windows or wasi");
    }
    return settings;
}

}  // namespace

const ProgramUnderTest& program_under_test()
{
    static const ProgramUnderTest program = read_settings();
    return program;
}

Outcome run_times_table(const Launch& launch)
{
    const ProgramUnderTest& program = program_under_test();
    std::vector<std::string> arguments = program.emulator;
    // Wine closes a Windows program's handles in its server, out of the seccomp filter's
    // reach: there a parent of the suite's own makes the close fail.
    const bool protecting_parent = launch.close_of_output_fails && windows_program();
    if (protecting_parent) {
        if (program.protecting_parent.empty()) {
            throw std::runtime_error(
                "a failing close of a Windows program needs TIMES_TABLE_PROTECTING_PARENT");
        }
        arguments.push_back(program.protecting_parent);
    }
    arguments.push_back(program.program);
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = program.emulator_environment;
    if (launch.environment) {
        environment.insert(environment.end(), launch.environment->begin(), launch.environment->end());
    }
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);

    Stream input = prepare_input(launch.input);
    Stream output = prepare_output(launch.output, launch.slow_reader);
    Stream error = prepare_output(Output::packet_pipe, launch.slow_reader);  // to tell each write apart
    Pipe report = make_pipe();  // what the child says if it cannot become the program
    const bool close_fails = launch.close_of_output_fails && !protecting_parent;
    std::optional<FaultFilter> faults;
    if (close_fails || launch.failing_write_size) {
        faults.emplace(close_fails, launch.failing_write_size);
    }

    // The parent keeps its descriptors of the child's streams while the child runs: through
    // them it sees the mode of the open files the child was given, which the child can change
    // for every process that shares them. (The pipes never reach end of file for it, which
    // collect() does not wait for.)
    const std::array<int, 3> streams{input.for_child.get(), output.for_child.get(), error.for_child.get()};
    const std::array<int, 3> modes_given = non_blocking_modes(streams);
    const auto deadline = Clock::now() + time_limit;
    const pid_t child = ::fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        exec_child(streams, report.write_end.get(), launch, faults ? &*faults : nullptr, argv.data(),
                   launch.environment ? envp.data() : environ);
    }
    report.write_end = Descriptor();  // only the child holds it, so that end of file shows the exec

    Outcome outcome;
    outcome.start_failure = read_start_report(report.read_end.get(), arguments.front());
    const int output_pipe = output.is_file ? -1 : output.for_parent.get();
    // Readable once the child has ended. The system call is made directly: the header of
    // Debian 12's glibc before 2.36-9+deb12u15 declares pidfd_open without C linkage.
    const Descriptor program_ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    if (launch.slow_reader) {
        wait_for_end(program_ended.get(), std::min(Clock::now() + slow_reader_delay, deadline));
        note_changed_modes(streams, modes_given, outcome);  // while the program waits for the reader
    }
    const Reading output_reading{.text = outcome.standard_output,
                                 .writes = launch.output == Output::packet_pipe ? &outcome.writes : nullptr,
                                 .filler = output.filler};
    const Reading error_reading{
        .text = outcome.standard_error, .writes = &outcome.error_writes, .filler = error.filler};
    outcome.timed_out = !collect(output_pipe, error.for_parent.get(), program_ended.get(), output_reading,
                                 error_reading, deadline);
    if (outcome.timed_out) {
        ::kill(child, SIGKILL);
    }
    reap(child, outcome);
    note_changed_modes(streams, modes_given, outcome);
    if (output.is_file) {
        outcome.standard_output = read_file(output.for_parent.get(), output.read_from);
    }
    return outcome;
}

bool can_mount_file_systems()
{
    static const bool private_mounts = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return false;
        }
        // Mounts made from here on stay out of the namespace this one was copied from. In a
        // chroot, / is no mount point and this fails; file_on_nearly_full_disk() detaches
        // its file system at once all the same.
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        return true;
    }();
    return private_mounts;
}

namespace {

// The platform setting, read on its own, without the other settings' checks
// (read_settings() makes sure it is one it knows): the cases' tables ask for it while they
// are registered, before a test can fail.
bool platform_is(std::string_view name)
{
    const char* platform = std::getenv("TIMES_TABLE_PLATFORM");
    return platform != nullptr && std::string_view(platform) == name;
}

}  // namespace

bool windows_program()
{
    static const bool windows = platform_is("windows");
    return windows;
}

bool wasi_program()
{
    static const bool wasi = platform_is("wasi");
    return wasi;
}

std::string line_end()
{
    return windows_program() ? "\r\n" : "\n";
}
