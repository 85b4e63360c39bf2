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
