#include "io/DateTime.hpp"

#include <chrono>
#include <cmath>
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

namespace {

// `value` (0 or more) in decimal, zero-padded to `width` digits, then `after`
// unless it is 0: listings format a date per record, and printf's parsing
// of its format was most of that.
char* PutDigits(char* at, int value, int width, char after = 0) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (; width > count; --width) *at++ = '0';
    while (count > 0) *at++ = digits[--count];
    if (after) *at++ = after;
    return at;
}

} // namespace

std::string DateTimeText(double value) {
    const TDateParts p = DecodeDateTime(value);
    char text[40];
    char* at = PutDigits(text, p.Day, 2, '-');
    at = PutDigits(at, p.Month, 2, '-');
    at = PutDigits(at, p.Year, 4, ',');
    *at++ = ' ';
    at = PutDigits(at, p.Hour, 2, ':');
    at = PutDigits(at, p.Minute, 2);
    return std::string(text, at);
}

std::string DateTimeIso(double value) {
    const TDateParts p = DecodeDateTime(value);
    char text[40];
    char* at = PutDigits(text, p.Year, 4, '-');
    at = PutDigits(at, p.Month, 2, '-');
    at = PutDigits(at, p.Day, 2, 'T');
    at = PutDigits(at, p.Hour, 2, ':');
    at = PutDigits(at, p.Minute, 2, ':');
    at = PutDigits(at, p.Second, 2);
    return std::string(text, at);
}

namespace {

// The local zone's offset from UTC, in seconds, at a local wall-clock time.
long LocalUtcOffset(const TDateParts& p) {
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
    return offset;
}

std::string IsoWithOffset(double value, long offset) {
    const char sign = offset < 0 ? '-' : '+';
    const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % 86400); // zones lie within a day
    char text[16];
    text[0] = sign;
    char* at = PutDigits(text + 1, magnitude / 3600, 2, ':');
    at = PutDigits(at, magnitude / 60 % 60, 2);
    return DateTimeIso(value).append(text, at);
}

} // namespace

std::string DateTimeIsoWithOffset(double value) { return IsoWithOffset(value, LocalUtcOffset(DecodeDateTime(value))); }

std::string TIsoDateFormatter::operator()(double value) {
    const TDateParts p = DecodeDateTime(value);
    const long long hour = ((static_cast<long long>(p.Year) * 12 + p.Month) * 31 + p.Day) * 24 + p.Hour;
    TSlot& slot = FSlots[static_cast<std::size_t>(hour % Slots)];
    if (slot.Hour == hour) return IsoWithOffset(value, slot.Offset);
    // An hour whose first and last second have the same offset has it
    // throughout; the hour of a change of offset is asked date by date.
    TDateParts first = p, last = p;
    first.Minute = first.Second = 0;
    last.Minute = last.Second = 59;
    const long offset = LocalUtcOffset(first);
    if (LocalUtcOffset(last) != offset) return DateTimeIsoWithOffset(value);
    slot = {hour, offset};
    return IsoWithOffset(value, offset);
}

double DateTimeFromUnixUtc(long long seconds) {
    return UnixEpochDays + static_cast<double>(seconds) / SecondsPerDay;
}

}  // namespace vx
