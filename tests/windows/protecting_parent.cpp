// Starts the Windows program named on its command line, with the rest of that line as the
// program's, and hands it its own standard streams; standard output as a handle protected
// from closing, so that the program's close of its standard output fails, as a close that
// reports a lost write does. Exits with the program's exit status. The black-box suite runs
// a Windows program through it where a case needs that close to fail.
//   protecting-parent.exe times-table.exe [argument...]
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

// What a parent that could not do its part exits with, as a shell would.
constexpr int status_not_started = 127;

// The command line less its first word: the name this program was started by, which may
// be quoted.
const wchar_t* after_own_name(const wchar_t* line)
{
    bool quoted = false;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
        if (*line == L'"') {
            quoted = !quoted;
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return line;
}

// An inheritable copy of one of this process's standard handles; none if it has none.
HANDLE inheritable(DWORD which)
{
    HANDLE copy = nullptr;
    const HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS) == FALSE) {
        return nullptr;
    }
    return copy;
}

int give_up(const char* what)
{
    // Nothing more to do if standard error cannot be written: the status still tells.
    static_cast<void>(
        std::fprintf(stderr, "protecting-parent: %s (Windows error %lu)\n", what, GetLastError()));
    return status_not_started;
}

}  // namespace

int main()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    if (startup.hStdOutput == nullptr ||
        SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_PROTECT_FROM_CLOSE,
                             HANDLE_FLAG_PROTECT_FROM_CLOSE) == FALSE) {
        return give_up("could not protect standard output from closing");
    }
    std::wstring command = after_own_name(GetCommandLineW());  // CreateProcessW may write to it
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == FALSE) {
        return give_up("could not start the program");
    }
    DWORD status = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(process.hProcess, &status) == FALSE) {
        return give_up("could not learn how the program ended");
    }
    return static_cast<int>(status);
}
