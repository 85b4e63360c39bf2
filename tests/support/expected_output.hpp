// The converter's fixed texts as they arrive in stream mode, written out independently of the
// program so that the tests compare against the rules, not against the program's own strings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace talvor_test {

// The fixed lines, each without its line end.
inline const std::vector<std::string> banner_lines = {
    "",
    "TALVOR Version 1.00  July 1, 1994",
    "Decimal / Hexadecimal Base Converter",
    "Free software from the TALVOR project",
};

inline const std::vector<std::string> help_lines = {
    "  Syntax:  TALVOR n",
    "",
    "    where 'n' is the number to convert",
    "",
    "    To convert a decimal figure to hexadecimal, n can",
    "    be any integer between 2,147,483,647 and -2,147,483,648",
    "",
    "    To convert a hexadecimal figure to decimal, either use",
    "    the '&H' prefix before 'n'  (ex. &HFF) or use the 'h' suffix",
    "    after 'n' (ex. FFh)",
    "",
};

inline const std::vector<std::string> warning_lines = {
    "",
    "The value you entered was not valid...",
    "Please re-enter the value...",
    "",
};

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
