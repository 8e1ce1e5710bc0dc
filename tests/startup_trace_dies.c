/* Dies of a signal while the start-up tracer steps through it: by a fault (BY_FAULT), or by
   a SIGTERM it sends itself. The tracer must pass the signal on and fail, naming it. */
#include <signal.h>

int main(void)
{
#ifdef BY_FAULT
    volatile int* volatile nowhere = 0;
    return *nowhere;
#else
    raise(SIGTERM);
    return 0;
#endif
}
