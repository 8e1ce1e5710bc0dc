#include "suite.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The fixture holds the table with one-byte line ends.
std::string read_fixture()
{
    const std::string path = std::string(TIMES_TABLE_FIXTURES) + "/table.txt";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::string table;
    for (std::string line; std::getline(file, line);) {
        table += line + line_end();
    }
    return table;
}

// Text as a C string literal would write it, so that a tab, a line end or a stray byte shows.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += std::string("\\") + c;
        } else if (c < ' ' || c > '~') {
            std::ostringstream escape;
            escape << "\\x" << std::hex << std::setw(2) << std::setfill('0')
                   << int{static_cast<unsigned char>(c)};
            out += escape.str();
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The line of `text` that holds byte `at`, with its line end.
std::string line_at(const std::string& text, std::size_t at)
{
    const std::size_t begin = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    const std::size_t end = text.find('\n', at);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
}

// Empty when the two are the same; otherwise where standard output first differs from what
// was expected, by line and byte, with both lines.
std::string difference(const std::string& written, const std::string& expected)
{
    if (written == expected) {
        return "";
    }
    const auto [in_written, in_expected] = std::ranges::mismatch(written, expected);
    const auto at = static_cast<std::size_t>(in_written - written.begin());
    const auto line = 1 + std::count(expected.begin(), in_expected, '\n');
    const std::size_t line_begin = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    std::ostringstream text;
    text << "wrote " << written.size() << " bytes to standard output where " << expected.size()
         << " were expected, differing first at line " << line << ", byte " << at - line_begin + 1
         << ":\n    expected " << quoted(line_at(expected, at)) << "\n    written  "
         << quoted(line_at(written, at));
    return text.str();
}

// Empty when the run ended with `status`; otherwise how it did end.
std::string wrong_ending(const Outcome& outcome, int status)
{
    if (!outcome.start_failure.empty()) {
        return outcome.start_failure;
    }
    if (outcome.timed_out) {
        return "still running after the time limit, and killed";
    }
    if (outcome.signal) {
        return "ended by signal " + std::to_string(*outcome.signal) + " (" + ::strsignal(*outcome.signal) +
               "), not with status " + std::to_string(status);
    }
    if (outcome.exit_status != status) {
        return "exited with status " + std::to_string(outcome.exit_status.value_or(-1)) + ", not " +
               std::to_string(status);
    }
    return "";
}

// Empty when the run left its streams as blocking or non-blocking as it found them; a
// stream's mode belongs to the open file, and a pipe made non-blocking fails the writes of
// every other process that shares it as soon as the reader falls behind.
std::string changed_modes(const Outcome& outcome)
{
    if (outcome.streams_changed.empty()) {
        return "";
    }
    std::string names;
    for (const std::string& name : outcome.streams_changed) {
        names += (names.empty() ? "" : " and ") + name;
    }
    return "switched " + names +
           " between blocking and non-blocking (O_NONBLOCK), which every process "
           "that shares it sees";
}

// Success when there is nothing wrong, else a failure that lists it all.
testing::AssertionResult verdict(const std::vector<std::string>& wrong)
{
    std::vector<std::string> found;
    std::ranges::copy_if(wrong, std::back_inserter(found), [](const std::string& s) { return !s.empty(); });
    if (found.empty()) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the program";
    for (const std::string& problem : found) {
        failure << "\n  " << problem;
    }
    return failure;
}

// Says which program the suite tests, once, before the first case runs.
class ProgramUnderTestBanner : public testing::Environment {
public:
    void SetUp() override
    {
        const ProgramUnderTest& tested = program_under_test();
        std::string kind;
        if (windows_program()) {
            kind = "the Windows program ";
        } else if (wasi_program()) {
            kind = "the WASI module ";
        }
        std::cout << "Testing " << kind << tested.program;
        if (!tested.emulator.empty()) {
            std::cout << " under";
            for (const std::string& word : tested.emulator) {
                std::cout << ' ' << word;
            }
        }
        std::cout << '\n';
    }
};

}  // namespace

std::string expected_table()
{
    static const std::string table = read_fixture();
    return table;
}

std::vector<std::string> expected_lines()
{
    std::vector<std::string> lines;
    std::istringstream table(expected_table());
    for (std::string line; std::getline(table, line);) {
        lines.push_back(line + '\n');
    }
    return lines;
}

testing::AssertionResult printed_table(const Outcome& outcome)
{
    return verdict(
        {wrong_ending(outcome, 0),
         outcome.standard_error.empty() ? "" : "wrote to standard error: " + quoted(outcome.standard_error),
         difference(outcome.standard_output, expected_table()), changed_modes(outcome)});
}

testing::AssertionResult reported_write_error(const Outcome& outcome, const std::string& diagnostic,
                                              std::size_t kept)
{
    const std::string expected_error = diagnostic + line_end();
    std::string error_problem;
    if (outcome.error_writes != std::vector<std::string>{expected_error}) {
        error_problem = "wrote " + quoted(outcome.standard_error) + " to standard error in " +
                        std::to_string(outcome.error_writes.size()) + " writes, not " +
                        quoted(expected_error) + " in one";
    }
    return verdict({wrong_ending(outcome, 1), error_problem,
                    difference(outcome.standard_output, expected_table().substr(0, kept)),
                    changed_modes(outcome)});
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Wrong settings stop the suite before any case, so that none can pass or be skipped
    // against a program that was not meant.
    try {
        program_under_test();
    } catch (const std::exception& error) {
        std::cerr << "times-table-tests: " << error.what() << '\n';
        return 1;
    }
    testing::AddGlobalTestEnvironment(new ProgramUnderTestBanner);  // gtest owns it
    return RUN_ALL_TESTS();
}
