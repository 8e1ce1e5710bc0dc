#include "launcher.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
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
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto time_limit = std::chrono::seconds(10);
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
    bool is_file = false;  // for_parent is a file to read back once the child has ended
    off_t read_from = 0;   // where in that file the child's output begins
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
    }
    return stream;
}

// The system-call ABIs that programs started here may use, each with its number for close:
// the launcher's own and, on 64-bit x86 and Arm, the 32-bit one the kernel runs as well (an
// i386 or armhf program started directly, as Debian's multiarch allows). A program under
// qemu-user makes its calls through qemu, in the launcher's own ABI.
struct CloseCall {
    std::uint32_t architecture;  // AUDIT_ARCH_*, or 0 where the launcher does not know its own
    std::uint32_t number;
};
constexpr std::uint32_t compat_close = 6;  // close in the i386 and the Arm EABI tables
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_X86_64, .number = SYS_close},
                                 CloseCall{.architecture = AUDIT_ARCH_I386, .number = compat_close}};
#elif defined(__aarch64__) && defined(__AARCH64EL__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_AARCH64, .number = SYS_close},
                                 CloseCall{.architecture = AUDIT_ARCH_ARM, .number = compat_close}};
#elif defined(__i386__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_I386, .number = SYS_close}};
#elif defined(__arm__) && defined(__ARMEL__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_ARM, .number = SYS_close}};
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_PPC64LE, .number = SYS_close}};
#elif defined(__s390x__)
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_S390X, .number = SYS_close}};
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_RISCV64, .number = SYS_close}};
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABI64
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_MIPSEL64, .number = SYS_close}};
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABIO32
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_MIPSEL, .number = SYS_close}};
#elif defined(__loongarch__) && __loongarch_grlen == 64
constexpr std::array close_calls{CloseCall{.architecture = AUDIT_ARCH_LOONGARCH64, .number = SYS_close}};
#else
constexpr std::array close_calls{CloseCall{.architecture = 0, .number = SYS_close}};
#endif

// A seccomp filter that makes close(1) fail with EIO. For each ABI it checks the
// architecture, the call's number and the low half of its first argument (an int), and
// lets every other call through. Built at compile time: the child must not allocate.
constexpr auto close_of_standard_output_filter()
{
    constexpr std::size_t per_abi = 6;
    constexpr std::size_t allow = per_abi * close_calls.size();
    constexpr std::size_t deny = allow + 1;
    // The 64-bit argument's low half comes first on little-endian machines, last on big-endian.
    constexpr std::uint32_t argument =
        offsetof(seccomp_data, args) + (std::endian::native == std::endian::big ? sizeof(std::uint32_t) : 0);
    std::array<sock_filter, deny + 1> filter{};
    std::size_t at = 0;
    const auto emit = [&](sock_filter instruction) { filter.at(at++) = instruction; };
    // How far the instruction about to be emitted jumps to reach `target`.
    const auto to = [&](std::size_t target) { return static_cast<unsigned char>(target - at - 1); };
    for (const CloseCall& call : close_calls) {
        const std::size_t next_abi = at + per_abi;
        emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        if (call.architecture != 0) {
            emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call.architecture, 0, to(next_abi)));
        } else {
            emit(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0));  // any architecture
        }
        emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call.number, 0, to(allow)));
        emit(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument));
        emit(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, to(deny), to(allow)));
    }
    emit(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    emit(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
    return filter;
}

// From here on, close(1) fails with EIO in this process and the program it becomes, as it
// does on a file system that reports a failed write only at close. Once the process has
// given up gaining privileges (PR_SET_NO_NEW_PRIVS) this needs none, static programs included.
bool make_close_of_standard_output_fail()
{
    static constinit auto filter = close_of_standard_output_filter();
    const sock_fprog program{.len = static_cast<unsigned short>(filter.size()), .filter = filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What the child tells the parent, through a pipe that closes when the exec succeeds, when
// it could not become the program: the step that failed, and its errno.
enum class ChildStep : unsigned char { standard_streams, sigpipe, file_size_limit, failing_close, exec };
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

[[noreturn]] void exec_child(const std::array<int, 3>& streams, int report, const Launch& launch,
                             char* const* argv, char* const* envp)
{
    for (int target = 0; target < 3; ++target) {
        const int source = streams.at(static_cast<std::size_t>(target));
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
    if (launch.close_of_output_fails && !make_close_of_standard_output_fail()) {
        give_up(report, ChildStep::failing_close);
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
    case ChildStep::failing_close:
        return "could not install the seccomp filter that makes close(1) fail: " + reason;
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

// Reads what one of the program's pipes has for us, if poll says it has anything, and
// stops watching it at end of file.
void read_if_ready(pollfd& pipe, std::string& text, std::vector<std::string>* writes)
{
    if (pipe.revents != 0 && !read_chunk(pipe.fd, text, writes)) {
        pipe.fd = -1;  // poll leaves negative descriptors alone
    }
}

// Reads the program's output and error pipes until the program has ended and left nothing
// more in them, or until the time limit. The pipes need not reach end of file: processes the
// program started, such as an emulator's server, may hold them open long after. Returns
// false when the time limit passed first.
bool collect(int output_pipe, int error_pipe, int program_ended, bool record_writes, Outcome& outcome,
             Clock::time_point deadline)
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
        read_if_ready(output, outcome.standard_output, record_writes ? &outcome.writes : nullptr);
        read_if_ready(error, outcome.standard_error, &outcome.error_writes);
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

// The words of an environment variable, separated by spaces; none when it is unset.
std::vector<std::string> words_of(const char* name)
{
    std::vector<std::string> words;
    const char* value = std::getenv(name);
    std::istringstream text(value != nullptr ? value : "");
    for (std::string word; text >> word;) {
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
        std::string_view("TIMES_TABLE_PROGRAM="), std::string_view("TIMES_TABLE_EMULATOR="),
        std::string_view("TIMES_TABLE_EMULATOR_ENVIRONMENT="), std::string_view("TIMES_TABLE_PLATFORM=")};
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
    const char* platform = std::getenv("TIMES_TABLE_PLATFORM");
    const std::string_view platform_name = platform != nullptr ? platform : "linux";
    if (platform_name != "linux" && platform_name != "windows") {
        throw std::runtime_error("TIMES_TABLE_PLATFORM is " + std::string(platform_name) +
                                 ", not linux or windows");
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
    arguments.push_back(program.program);
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = program.emulator_environment;
    if (launch.environment) {
        environment.insert(environment.end(), launch.environment->begin(), launch.environment->end());
    }
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);

    Stream input = prepare_input(launch.input);
    Stream output = prepare_output(launch.output);
    Pipe error = make_pipe(O_DIRECT);  // packet mode, to tell each write apart
    Pipe report = make_pipe();         // what the child says if it cannot become the program

    const auto deadline = Clock::now() + time_limit;
    const pid_t child = ::fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        exec_child({input.for_child.get(), output.for_child.get(), error.write_end.get()},
                   report.write_end.get(), launch, argv.data(), launch.environment ? envp.data() : environ);
    }
    // Only the child may hold these, so that end of file shows when it is done.
    output.for_child = Descriptor();
    error.write_end = Descriptor();
    report.write_end = Descriptor();

    Outcome outcome;
    outcome.start_failure = read_start_report(report.read_end.get(), arguments.front());
    const int output_pipe = output.is_file ? -1 : output.for_parent.get();
    // Readable once the child has ended. The system call is made directly: the header of
    // Debian 12's glibc before 2.36-9+deb12u15 declares pidfd_open without C linkage.
    const Descriptor program_ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    outcome.timed_out = !collect(output_pipe, error.read_end.get(), program_ended.get(),
                                 launch.output == Output::packet_pipe, outcome, deadline);
    if (outcome.timed_out) {
        ::kill(child, SIGKILL);
    }
    reap(child, outcome);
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

bool windows_program()
{
    // Read on its own, without the other settings' checks (read_settings() makes sure the
    // value is linux or windows): the cases' tables ask for it while they are registered,
    // before a test can fail.
    static const bool windows = [] {
        const char* platform = std::getenv("TIMES_TABLE_PLATFORM");
        return platform != nullptr && std::string_view(platform) == "windows";
    }();
    return windows;
}

std::string line_end()
{
    return windows_program() ? "\r\n" : "\n";
}
