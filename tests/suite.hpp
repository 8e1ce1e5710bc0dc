// What the black-box cases share: the table the program must write, the checks of a run,
// and the names of the rows of a parameterised test's table.
#ifndef TIMES_TABLE_TESTS_SUITE_HPP
#define TIMES_TABLE_TESTS_SUITE_HPP

#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "launcher.hpp"

// The table the program must write: the fixture kept with the tests, with the platform's line ends.
std::string expected_table();
std::vector<std::string> expected_lines();

// Succeeds when the run wrote exactly the table, nothing on standard error, and exited with 0.
testing::AssertionResult printed_table(const Outcome& outcome);

// Succeeds when the run wrote the first `kept` bytes of the table (all of it: std::string::npos),
// then `diagnostic` and a line end on standard error in one write, and exited with 1.
testing::AssertionResult reported_write_error(const Outcome& outcome, const std::string& diagnostic,
                                              std::size_t kept);

// A row of a parameterised test's table: anything with a name.
template <class Row>
concept NamedRow = std::is_convertible_v<decltype(std::declval<const Row&>().name), const char*>;

// A row prints as its name, which is therefore also what testing::PrintToStringParamName()
// names the case after.
template <NamedRow Row> void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

#endif  // TIMES_TABLE_TESTS_SUITE_HPP
