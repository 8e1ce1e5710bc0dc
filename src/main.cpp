// times-table: writes the multiplication table of 1 to 9 to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <cstdlib>     // _doserrno
#include <io.h>        // _close
#include <windows.h>   // SetLastError
#include <winerror.h>  // ERROR_NO_DATA and the other pipe errors
#else
#include <unistd.h>  // close
#endif

namespace {

constexpr int table_size = 9;
constexpr const char* field_terminator = "\t";

// The runtime's start-up may leave error codes behind (Wine 10's leaves ERROR_MOD_NOT_FOUND):
// clear them, so that those read after a failed write are that write's own.
void clear_error_codes()
{
#ifdef _WIN32
    SetLastError(ERROR_SUCCESS);
    _doserrno = 0;
#endif
    errno = 0;
}

// The reason the last write or close of standard output failed, as an errno value.
int output_error_number()
{
#ifdef _WIN32
    // The C runtime reports most failed WriteFile calls as EINVAL; a pipe whose reader
    // has gone shows only in the system's own error code, which it keeps in _doserrno.
    // Windows gives ERROR_NO_DATA (ERROR_BROKEN_PIPE for some pipes), Wine gives
    // ERROR_PIPE_NOT_CONNECTED.
    const unsigned long system_error = _doserrno;
    if (system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
        system_error == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
    }
    // A write that wrote only part of what it was given, with no error from the system,
    // is a disk that filled part-way. The C runtime calls a write that wrote nothing that
    // way ENOSPC, but a partial one EINVAL (Wine's) or nothing at all (Microsoft's).
    if (system_error == 0 && (errno == EINVAL || errno == 0)) {
        return ENOSPC;
    }
#endif
    return errno;
}

// Whether a write to standard output has failed. The C++ stream's state is not enough:
// where the C library buffers a line at a time (on a terminal), libc++ hands the line to
// fwrite, which counts it as written even when the write that flushes it fails; only the
// C stream's error indicator keeps that failure.
bool standard_output_failed()
{
    return !std::cout || std::ferror(stdout) != 0;
}

// Some file systems (NFS, for one) report a failed write only when the file is closed,
// and the close at exit would lose that error: close standard output here and check it.
// The stream has been flushed by then, so the streams' own flush at exit writes nothing.
int close_standard_output()
{
#ifdef _WIN32
    return _close(1);
#else
    return close(STDOUT_FILENO);
#endif
}

// One line on standard error, so that a truncated table never passes for a whole one.
// It is put together first and written in one piece, so that it cannot be interleaved
// with what other programs write to the same standard error.
int report_write_error(int error_number)
{
    std::string line = "times-table: write error: ";
    line += error_number != 0 ? std::strerror(error_number) : "unknown error";
    line += '\n';
    std::cerr << line;  // std::cerr is unit-buffered: this flushes
    return 1;
}

}  // namespace

int main()
{
    clear_error_codes();
    for (int row = 1; row <= table_size; ++row) {
        for (int column = 1; column <= table_size; ++column) {
            std::cout << row * column << field_terminator;
        }
        // std::endl flushes, so each line reaches the reader as soon as it is complete.
        std::cout << std::endl;  // NOLINT(performance-avoid-endl): the flush is wanted
        if (standard_output_failed()) {
            return report_write_error(output_error_number());
        }
    }
    // Whatever ends the lines, nothing may still wait in the stream when descriptor 1 closes.
    std::cout.flush();
    if (standard_output_failed() || close_standard_output() != 0) {
        return report_write_error(output_error_number());
    }
    return 0;
}
