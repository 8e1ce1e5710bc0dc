// The benchmark's floor for a C++ program: the table's nine lines, ready-made, each through
// std::cout and std::endl, as the program writes them, with nothing computed or checked.
#include <iostream>

int main()
{
    /* clang-format off */
    static const char* const lines[] = {
        "1\t2\t3\t4\t5\t6\t7\t8\t9\t",
        "2\t4\t6\t8\t10\t12\t14\t16\t18\t",
        "3\t6\t9\t12\t15\t18\t21\t24\t27\t",
        "4\t8\t12\t16\t20\t24\t28\t32\t36\t",
        "5\t10\t15\t20\t25\t30\t35\t40\t45\t",
        "6\t12\t18\t24\t30\t36\t42\t48\t54\t",
        "7\t14\t21\t28\t35\t42\t49\t56\t63\t",
        "8\t16\t24\t32\t40\t48\t56\t64\t72\t",
        "9\t18\t27\t36\t45\t54\t63\t72\t81\t",
    };
    /* clang-format on */
    for (const char* line : lines) {
        std::cout << line << std::endl;  // NOLINT(performance-avoid-endl): the flush is the program's
    }
    return 0;
}
