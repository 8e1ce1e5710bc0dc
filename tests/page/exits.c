// Writes part of a line to standard output and one line to standard error, then exits with
// EXIT_STATUS: the page must show both streams and that status, as unsigned.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
    static const char partial[] = "partial\t";
    static const char error[] = "a line on standard error\n";
    if (write(STDOUT_FILENO, partial, strlen(partial)) < 0 ||
        write(STDERR_FILENO, error, strlen(error)) < 0) {
        return 1;
    }
    exit(EXIT_STATUS);
}
