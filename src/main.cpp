// times-table: writes the multiplication table of 1 to 9 to standard output.
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

constexpr int table_size = 9;
constexpr const char* field_terminator = "\t";

// One line on standard error, so that a truncated table never passes for a whole one.
int report_write_error(int error_number)
{
    std::cerr << "times-table: write error: "
              << (error_number != 0 ? std::strerror(error_number) : "unknown error") << std::endl;
    return 1;
}

}  // namespace

int main()
{
    for (int row = 1; row <= table_size; ++row) {
        for (int column = 1; column <= table_size; ++column) {
            std::cout << row * column << field_terminator;
        }
        // std::endl flushes, so each line reaches the reader as soon as it is complete.
        std::cout << std::endl;
        if (!std::cout) {
            // errno still holds the reason from the write that failed inside the flush.
            return report_write_error(errno);
        }
    }
    return 0;
}
