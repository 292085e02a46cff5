#include "io/DateTime.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vx {

namespace {
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 counted from 1899-12-30
constexpr double SecondsPerDay = 86400.0;

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
} // namespace

double DateTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + static_cast<double>(millis) / 1000.0;
    return UnixEpochDays + localSeconds / SecondsPerDay;
}

TDateParts DecodeDateTime(double value) {
    // Years 1 to 9999 span days -693593 to 2958465.
    if (!std::isfinite(value) || value < -693593.0) value = -693593.0;
    if (value > 2958465.99999) value = 2958465.99999;
    // The whole part counts days and the fraction is the time of day, also before the
    // epoch: -1.5 is 29 December 1899 at noon, not a day and a half before midnight.
    const double whole = std::trunc(value);
    long long msOfDay = std::llround(std::fabs(value - whole) * SecondsPerDay * 1000.0);
    long long days = static_cast<long long>(whole) - static_cast<long long>(UnixEpochDays);
    if (msOfDay >= 86400000) { // rounded up to the next midnight
        msOfDay -= 86400000;
        ++days;
    }
    TDateParts parts{};
    CivilFromDays(days, parts.Year, parts.Month, parts.Day);
    const long long secs = msOfDay / 1000;
    parts.Hour = static_cast<int>(secs / 3600);
    parts.Minute = static_cast<int>(secs / 60 % 60);
    parts.Second = static_cast<int>(secs % 60);
    return parts;
}

std::string DateTimeText(double value) {
    const TDateParts p = DecodeDateTime(value);
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d, %02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute);
    return text;
}

std::string DateTimeIso(double value) {
    const TDateParts p = DecodeDateTime(value);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

std::string DateTimeIsoWithOffset(double value) {
    const TDateParts p = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = p.Year - 1900;
    local.tm_mon = p.Month - 1;
    local.tm_mday = p.Day;
    local.tm_hour = p.Hour;
    local.tm_min = p.Minute;
    local.tm_sec = p.Second;
    local.tm_isdst = -1; // the zone's rule for that date decides
    long offset = 0;
    if (const std::time_t at = std::mktime(&local); at != static_cast<std::time_t>(-1)) {
        std::tm back{};
        if (localtime_r(&at, &back)) offset = back.tm_gmtoff;
    }
    const char sign = offset < 0 ? '-' : '+';
    const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % 86400); // zones lie within a day
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", sign, magnitude / 3600, magnitude / 60 % 60);
    return DateTimeIso(value) + text;
}

double DateTimeFromUnixUtc(long long seconds) {
    return UnixEpochDays + static_cast<double>(seconds) / SecondsPerDay;
}

}  // namespace vx
