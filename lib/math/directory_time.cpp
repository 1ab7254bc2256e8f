/*
 * Tests whether a path is a directory, and turns one reading of the system clock into a local date
 * and time that goes to a stream, a string or both.
 */
#include "math/directory_time.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

bool Directory_Exists(std::string_view name) {
    const std::string_view trimmed = LTCX_Text::Trimmed(name);
    if (trimmed.empty()) return false;
    std::error_code ec;  // a name the system cannot look at is no directory
    return std::filesystem::is_directory(LTCX_Files::To_Path(trimmed), ec);
}

Date_Time Current_Date_Time() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    // Fills the caller's own struct, where localtime would use a static buffer shared between
    // threads.
    localtime_r(&seconds, &local);
    Date_Time t;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // The remainder takes the sign of the count, negative before 1970: -250 becomes 750, within
    // 0..999.
    if (t.millisecond < 0) t.millisecond += 1000;
    return t;
}

void Write_Date_Time(const Date_Time& when, std::ostream* out, std::string* stamp) {
    using LTCX_Format::Fmt_I;
    const std::string date =
        Fmt_I(when.day, 2, 2) + "/" + Fmt_I(when.month, 2, 2) + "/" + Fmt_I(when.year, 4, 4);
    const std::string time = Fmt_I(when.hour, 2, 2) + ":" + Fmt_I(when.minute, 2, 2) + ":" +
                             Fmt_I(when.second, 2, 2) + "." + Fmt_I(when.millisecond, 3, 3);
    if (out) *out << '\n' << " => Date: " << date << "  Time: " << time << '\n';
    // The caller sizes the string beforehand: 40 characters hold the whole stamp, an empty string
    // stays empty.
    if (stamp) LTCX_Text::Store_Text(*stamp, "#   Date: " + date + "  Time: " + time);
}

void Write_Date_Time(std::ostream* out, std::string* stamp) {
    Write_Date_Time(Current_Date_Time(), out, stamp);
}
