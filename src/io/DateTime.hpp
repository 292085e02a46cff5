// Dates as the archive stores them: days since 30 December 1899, local
// time, the fraction being the time of day.
#pragma once

#include <string>

namespace vx {

struct TDateParts {
    int Year, Month, Day, Hour, Minute, Second;
};

double DateTimeNow();
// Splits a stored date; dates outside years 1 to 9999 clamp to those ends.
TDateParts DecodeDateTime(double value);
// "dd-mm-yyyy, hh:nn", the list's form.
std::string DateTimeText(double value);
// "yyyy-mm-ddThh:nn:ss", local time.
std::string DateTimeIso(double value);
// ISO 8601 with the local zone's offset at that date: "2026-12-15T13:30:00+01:00".
std::string DateTimeIsoWithOffset(double value);

// DateTimeIsoWithOffset of many dates in turn, as a listing makes them: the
// zone is asked for its offset once per local hour that has one offset
// throughout, not once per date. Holds on to no zone: a change of TZ
// during its life is not seen.
class TIsoDateFormatter {
public:
    std::string operator()(double value);

private:
    struct TSlot {
        long long Hour = -1; // local hours since 1 January of year 1; -1 for none
        long Offset = 0;
    };
    static constexpr int Slots = 64;
    TSlot FSlots[Slots];
};
// A date for seconds since 1970-01-01 UTC, as the clock on the wall in UTC
// shows it: the same stored value in every time zone.
double DateTimeFromUnixUtc(long long seconds);

}  // namespace vx
