// Two helpers of the library that belong to no module: whether a directory
// exists, and the date-and-time stamp of listings and files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

// True when a directory of that name exists. Trailing blanks are ignored; a
// blank name is false. Either separator works, with or without a trailing
// one ("data/", "data\\", "data").
bool Directory_Exists(std::string_view name);

// A local date and time, with milliseconds.
struct Date_Time {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
Date_Time Current_Date_Time();

// With `out`: an empty line, then " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss".
// With `stamp`: "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss", padded with blanks
// or cut to the length the text already has. Both when both are given.
void Write_Date_Time(std::ostream* out = nullptr, std::string* stamp = nullptr);
void Write_Date_Time(const Date_Time& when, std::ostream* out, std::string* stamp);
