/* Prints the code addresses a program executes, each once, in the order it first executes
   them, by single-stepping it on the real CPU (so the C library's start-up takes the paths
   it takes outside a tracer, the vDSO's set-up among them). The program starts with the
   environment given and nothing else (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2, say, for the
   paths of a CPU without AVX2), and standard output on /dev/null. x86-64 Linux only; used
   by startup/startup_layout.py and the start-up guard (startup/tests/startup.cmake).
     startup_trace [-o ADDRESSES] PROGRAM [NAME=VALUE...]
   writes the addresses to standard output, or to the file ADDRESSES, and says on standard
   error how many instructions it stepped through, and the program's minor page faults and
   peak resident set size from its exec to its exit (those of its own memory, not those of
   the tracer's copy before the exec, which a rusage of the child would add). The program gets every
   signal that reaches it, a SIGTRAP of its own included, and dies of it as it would
   untraced (but a stop signal, which does not hold it here, and a child it forks is not
   traced: the program under test does neither); startup_trace exits 0 only when
   the program exited with 0, and otherwise says how it ended and exits 1. Killing
   startup_trace kills the program too. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

/* An open-addressing set of the addresses seen, large enough for any start-up. */
enum { slots = 1 << 22 };
static uint64_t seen[slots];

static int first_time(uint64_t address)
{
    uint64_t i = (address * 0x9E3779B97F4A7C15u) >> 42;
    while (seen[i] != 0) {
        if (seen[i] == address) {
            return 0;
        }
        i = (i + 1) & (slots - 1);
    }
    seen[i] = address;
    return 1;
}

/* The minor page faults of process PID so far: field 10 of /proc/PID/stat, counted after the
   ") " that ends its name (which may hold spaces). */
static unsigned long minor_faults(pid_t pid)
{
    char path[64];
    char line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* const file = fopen(path, "r");
    const size_t length = file == NULL ? 0 : fread(line, 1, sizeof line - 1, file);
    if (file != NULL) {
        fclose(file);
    }
    line[length] = '\0';
    const char* field = strrchr(line, ')');
    for (int number = 2; field != NULL && number < 10; ++number) {
        field = strchr(field + 1, ' ');
    }
    return field == NULL ? 0 : strtoul(field + 1, NULL, 10);
}

/* The peak resident set size of process PID's memory: VmHWM in /proc/PID/status, in KiB. */
static unsigned long peak_resident_kib(pid_t pid)
{
    char path[64];
    char line[256];
    unsigned long kib = 0;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* const file = fopen(path, "r");
    while (file != NULL && fgets(line, sizeof line, file) != NULL) {
        if (sscanf(line, "VmHWM: %lu kB", &kib) == 1) {
            break;
        }
    }
    if (file != NULL) {
        fclose(file);
    }
    return kib;
}

int main(int argc, char** argv)
{
    if (argc > 2 && strcmp(argv[1], "-o") == 0) {
        if (freopen(argv[2], "w", stdout) == NULL) {
            perror(argv[2]);
            return 1;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: startup_trace [-o ADDRESSES] PROGRAM [NAME=VALUE...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 1;
    }
    if (child == 0) {
        char* const child_argv[] = {argv[1], NULL};
        personality(ADDR_NO_RANDOMIZE); /* the same addresses, so the same page faults, each run */
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) {
            _exit(127);
        }
        execve(argv[1], child_argv, argv + 2); /* argv ends in NULL, as an environment must */
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0); /* stopped at the exec */
    /* A tracer that dies (killed at a time limit, say) takes the program with it. */
    if (WIFSTOPPED(status) &&
        ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(PTRACE_O_EXITKILL | PTRACE_O_TRACEEXIT)) != 0) {
        perror("startup_trace: ptrace");
        kill(child, SIGKILL);
        return 1;
    }
    unsigned long steps = 0;
    const unsigned long faults_before = minor_faults(child);
    unsigned long faults = 0;
    unsigned long peak_kib = 0;
    int at_exec = 1; /* the first stop is the exec's own SIGTRAP, which is not the program's */
    while (WIFSTOPPED(status)) {
        /* A stop for any signal but the single step's own SIGTRAP is the signal on its way to
           the program: it is passed on, or a crash would fault again forever. The step's trap
           is TRAP_TRACE, or TRAP_BRKPT after a system call; a SIGTRAP that the program raises,
           gets from kill or takes at an int3 (SI_TKILL, SI_USER, SI_KERNEL) is the program's.
           A stop with no signal information is a group stop (SIGSTOP and the like), which has
           been delivered. */
        int passed_on = 0;
        siginfo_t signal_info;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) { /* its memory, as it leaves */
            faults = minor_faults(child) - faults_before;
            peak_kib = peak_resident_kib(child);
        } else {
            const int has_info = ptrace(PTRACE_GETSIGINFO, child, NULL, &signal_info) == 0;
            const int own_step =
                WSTOPSIG(status) == SIGTRAP && (at_exec || (has_info && (signal_info.si_code == TRAP_TRACE ||
                                                                         signal_info.si_code == TRAP_BRKPT)));
            at_exec = 0;
            if (!own_step && has_info) {
                passed_on = WSTOPSIG(status);
            } else if (own_step) {
                struct user_regs_struct registers;
                if (ptrace(PTRACE_GETREGS, child, NULL, &registers) == 0 && first_time(registers.rip)) {
                    printf("%llx\n", (unsigned long long)registers.rip);
                }
                ++steps;
            }
        }
        if (ptrace(PTRACE_SINGLESTEP, child, NULL, (void*)(intptr_t)passed_on) != 0 && errno != ESRCH) {
            perror("startup_trace: ptrace");
            kill(child, SIGKILL);
            return 1;
        }
        if (waitpid(child, &status, 0) < 0) {
            perror("startup_trace: waitpid");
            return 1;
        }
    }
    if (WIFSIGNALED(status)) {
        fprintf(stderr, "startup_trace: %s was killed by signal %d (%s) after %lu instructions\n", argv[1],
                WTERMSIG(status), strsignal(WTERMSIG(status)), steps);
        return 1;
    }
    fprintf(stderr,
            "startup_trace: %lu instructions, exit status %d, %lu minor page faults, peak RSS %lu KiB\n",
            steps, WEXITSTATUS(status), faults, peak_kib);
    if (fflush(stdout) != 0) {
        perror("startup_trace: writing the addresses");
        return 1;
    }
    return WEXITSTATUS(status) == 0 ? 0 : 1;
}
