// The converter's fixed texts as they arrive in stream mode, written out independently of the
// program so that the tests compare against the rules, not against the program's own strings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "converter/statements.hpp"

namespace talvor_test {

// The fixed lines, one row each: the statement that prints the line (its number is the address
// of an error raised while it is written) and the line's text without its line end. The tests
// take their counts of lines and writes and their lists of statements from these rows.
struct FixedLine {
    talvor::converter::Statement statement;
    std::string text;
};

using Statement = talvor::converter::Statement;

inline const std::vector<FixedLine> banner_rows = {
    {Statement::print_banner_empty_line, ""},
    {Statement::print_banner_version, "TALVOR Version 1.00  July 1, 1994"},
    {Statement::print_banner_title, "Decimal / Hexadecimal Base Converter"},
    {Statement::print_banner_origin, "Free software from the TALVOR project"},
};

inline const std::vector<FixedLine> help_rows = {
    {Statement::print_help_syntax, "  Syntax:  TALVOR n"},
    {Statement::print_help_empty_line_after_syntax, ""},
    {Statement::print_help_what_n_is, "    where 'n' is the number to convert"},
    {Statement::print_help_empty_line_after_what_n_is, ""},
    {Statement::print_help_decimal_direction,
     "    To convert a decimal figure to hexadecimal, n can"},
    {Statement::print_help_decimal_range,
     "    be any integer between 2,147,483,647 and -2,147,483,648"},
    {Statement::print_help_empty_line_after_decimal, ""},
    {Statement::print_help_hexadecimal_direction,
     "    To convert a hexadecimal figure to decimal, either use"},
    {Statement::print_help_hexadecimal_prefix,
     "    the '&H' prefix before 'n'  (ex. &HFF) or use the 'h' suffix"},
    {Statement::print_help_hexadecimal_suffix, "    after 'n' (ex. FFh)"},
    {Statement::print_help_last_empty_line, ""},
};

inline const std::vector<FixedLine> warning_rows = {
    {Statement::print_warning_empty_line_before, ""},
    {Statement::print_warning_not_valid, "The value you entered was not valid..."},
    {Statement::print_warning_re_enter, "Please re-enter the value..."},
    {Statement::print_warning_empty_line_after, ""},
};

// The rows' texts, and their statements, in order.
inline std::vector<std::string> texts_of(const std::vector<FixedLine>& rows) {
    std::vector<std::string> texts;
    for (const FixedLine& row : rows) {
        texts.push_back(row.text);
    }
    return texts;
}
inline std::vector<Statement> statements_of(const std::vector<FixedLine>& rows) {
    std::vector<Statement> statements;
    for (const FixedLine& row : rows) {
        statements.push_back(row.statement);
    }
    return statements;
}

inline const std::vector<std::string> banner_lines = texts_of(banner_rows);
inline const std::vector<std::string> help_lines = texts_of(help_rows);
inline const std::vector<std::string> warning_lines = texts_of(warning_rows);

// Lines as they arrive in stream mode: each followed by CR LF.
inline std::string stream_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

inline const std::string banner = stream_lines(banner_lines);
inline const std::string help = stream_lines(help_lines);
inline const std::string warning = stream_lines(warning_lines);

// Every text that the run time can print in a report or a prompt, as the tests know it: the
// run-time errors by their numbers, and the report's own texts by their message numbers (an
// error n has its text under 0x1000 + n, the pieces of a report from 0x8000, fatal errors from
// 0x9000, start-up failures from 0x9800).
struct ExpectedText {
    std::uint16_t number;
    const char* text;
};

inline constexpr ExpectedText run_time_error_texts[] = {
    {5, "Illegal function call"}, {6, "Overflow"},          {13, "Type mismatch"},
    {14, "Out of string space"},  {24, "Device timeout"},   {25, "Device fault"},
    {27, "Out of paper"},         {57, "Device I/O error"}, {68, "Device unavailable"},
    {70, "Permission denied"},    {71, "Disk not ready"},   {72, "Disk-media error"},
};

inline constexpr ExpectedText report_texts[] = {
    {0x10FF, "Unprintable error"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800A, "line "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x9400, "No line number in "},
    {0x9800, "Requires DOS 2.10 or later"},
};

// The text of run-time error `number` in the tests' copy, nullptr when it has none.
inline const char* expected_error_text(std::uint16_t number) {
    for (const ExpectedText& row : run_time_error_texts) {
        if (row.number == number) {
            return row.text;
        }
    }
    return nullptr;
}

// The offset of a report's address: the number of the statement that raised the error, in four
// upper-case hexadecimal digits.
inline std::string statement_address(std::uint16_t statement_number) {
    char address[5];
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(statement_number));
    return address;
}

// The report of an untrapped error raised at the statement of the converter module whose
// address (statement_address) is `address`.
inline std::string untrapped_report(const std::string& message, const std::string& address) {
    return "\r\n" + message +
           " in line No line number in module TALVOR   at address 0000:" + address + "\r\n";
}

}  // namespace talvor_test
