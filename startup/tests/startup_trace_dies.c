/* Dies of a signal while the start-up tracer steps through it: by a fault (BY_FAULT), or by
   a signal it sends itself (SIGNAL: SIGTERM, or the SIGTRAP that the tracer's own steps
   also stop with). The tracer must pass the signal on and fail, naming it. */
#include <signal.h>

int main(void)
{
#ifdef BY_FAULT
    volatile int* volatile nowhere = 0;
    return *nowhere;
#else
    raise(SIGNAL);
    return 0;
#endif
}
