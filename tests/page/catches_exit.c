// Exits with status 3 from inside a WebAssembly try ... catch_all (catches_exit.s), which
// catches whatever the call throws, and goes on as if the exit had returned: the page must
// end the program at its exit all the same, and show nothing that it writes after it.
#include <stdio.h>

void exit_and_catch(int status);

int main(void)
{
    fputs("before the exit\n", stdout);
    fflush(stdout);
    exit_and_catch(3);
    fputs("written after the exit\n", stdout);
    return 0;
}
