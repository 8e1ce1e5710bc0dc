/* The true floor for the start-up benchmark on x86-64 Linux: the same nine lines as
   times-table, one write() each, from a static program with no C library at all. It
   has its own entry point and makes nine write system calls and one exit, so its run
   is little more than what the kernel does to start and end a process. */
#include <stddef.h>

struct line {
    const char* text;
    size_t size;
};
/* clang-format off */
#define LINE(text) {text, sizeof text - 1}
static const struct line lines[] = {
    LINE("1\t2\t3\t4\t5\t6\t7\t8\t9\t\n"),
    LINE("2\t4\t6\t8\t10\t12\t14\t16\t18\t\n"),
    LINE("3\t6\t9\t12\t15\t18\t21\t24\t27\t\n"),
    LINE("4\t8\t12\t16\t20\t24\t28\t32\t36\t\n"),
    LINE("5\t10\t15\t20\t25\t30\t35\t40\t45\t\n"),
    LINE("6\t12\t18\t24\t30\t36\t42\t48\t54\t\n"),
    LINE("7\t14\t21\t28\t35\t42\t49\t56\t63\t\n"),
    LINE("8\t16\t24\t32\t40\t48\t56\t64\t72\t\n"),
    LINE("9\t18\t27\t36\t45\t54\t63\t72\t81\t\n"),
};
/* clang-format on */

enum { system_write = 1, system_exit_group = 231, standard_output = 1 };

static long system_call(long number, long first, long second, long third)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(first), "S"(second), "d"(third)
                     : "rcx", "r11", "memory");
    return result;
}

/* The kernel enters here with the stack aligned for no call: realign it. */
__attribute__((noreturn, force_align_arg_pointer)) void _start(void)
{
    int status = 0;
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
        if (system_call(system_write, standard_output, (long)lines[i].text, (long)lines[i].size) < 0) {
            status = 1;
            break;
        }
    }
    system_call(system_exit_group, status, 0, 0);
    __builtin_unreachable();
}
