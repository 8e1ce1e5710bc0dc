// Asks the host for what it must refuse, and prints the error numbers it got: a write
// from outside the module's memory (EFAULT, 21 in WASI's numbering) and a seek on
// standard output (ESPIPE, 70).
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    errno = 0;
    const ssize_t written = write(STDOUT_FILENO, (const void*)(uintptr_t)0xFFFFFF00u, 200);
    printf("write from outside memory: %zd, errno %d\n", written, errno);
    errno = 0;
    const off_t position = lseek(STDOUT_FILENO, 0, SEEK_END);
    printf("seek on standard output: %lld, errno %d\n", (long long)position, errno);
    return 0;
}
