// Writes a line, then never ends: the page must stay responsive and go on saying that the
// program is running.
#include <stdio.h>

int main(void)
{
    fputs("running\n", stdout);
    fflush(stdout);
    for (;;) {
    }
}
