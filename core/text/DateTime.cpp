/*
 * Converts between civil dates, OLE day counts and the fixed text forms of the settings files.
 * EncodeDateTime adds the time fraction to the day count from DaysFromCivil plus the 1899-12-30
 * offset, and DecodeDateTime reverses this through CivilFromDays. The readers parse fixed-width
 * fields with ParseInt and Expect, which consume the view they are given, and they accept a text
 * only when nothing is left over.
 */
#include "text/DateTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tessaly {
namespace {

// A count of days from 1970-01-01 as a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Works on March-based years (mp 0 is March, 11 is February), so the leap day falls at a
    // year's end; m <= 2 moves January and February into the next civil year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

constexpr long long kOleEpochFromUnix = 25569;  // days from 1899-12-30 to 1970-01-01

bool ParseInt(std::string_view& text, std::size_t digits, int& out) {
    if (text.size() < digits) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + digits, out);
    if (ec != std::errc() || p != text.data() + digits) return false;
    text.remove_prefix(digits);
    return true;
}

bool Expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// The table allows 29 February, and the leap rule then removes it in common years: 1900-02-29
// fails, 2000-02-29 passes.
bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !leap);
}

bool ParseDatePart(std::string_view& t, int& y, int& m, int& d) {
    return ParseInt(t, 4, y) && Expect(t, '-') && ParseInt(t, 2, m) && Expect(t, '-') &&
           ParseInt(t, 2, d) && ValidDate(y, m, d);
}

// Seconds are optional: "14:05" reads as 14:05:00, but a colon after the minutes must be followed
// by two digits.
bool ParseTimePart(std::string_view& t, int& h, int& mi, int& s) {
    s = 0;
    if (!(ParseInt(t, 2, h) && Expect(t, ':') && ParseInt(t, 2, mi))) return false;
    if (!t.empty() && t.front() == ':' && !(Expect(t, ':') && ParseInt(t, 2, s))) return false;
    return h < 24 && mi < 60 && s < 60;
}

}  // namespace

// Counts with years starting in March. Trace for 1970-01-01: y 1969, era 4, yoe 369, mp 10, doy
// 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Howard Hinnant's days_from_civil.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const long long days = DaysFromCivil(year, month, day) + kOleEpochFromUnix;
    // Example: 1970-01-01 12:00 gives 25569 + 0.5 = 25569.5; 1899-12-29 06:00 gives days -1, so -1
    // - 0.25 = -1.25.
    double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
    // OLE dates before 1899-12-30 count the time of day away from zero.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

TDateParts DecodeDateTime(TDateTime value) {
    double whole = std::trunc(value);
    // The fraction is taken as an absolute value to match the encoding, so -1.25 decodes as day -1
    // at 06:00.
    double frac = std::fabs(value - whole);
    auto secs = static_cast<long long>(std::llround(frac * 86400.0));
    long long days = static_cast<long long>(whole);
    // Rounding can reach a full day (a fraction of 0.999999 gives 86400 seconds), so the day is
    // carried, away from zero as in the encoding.
    if (secs >= 86400) {
        secs -= 86400;
        days += value >= 0 ? 1 : -1;
    }
    TDateParts p{};
    CivilFromDays(days - kOleEpochFromUnix, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

TDateTime ToOleDate(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // The result is local wall-clock time and stores no zone.
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
}

TDateTime Now() {
    return ToOleDate(std::chrono::system_clock::now());
}

std::string DateToText(TDateTime value) {
    TDateParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

std::string TimeToText(TDateTime value) {
    TDateParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

std::string DateTimeToText(TDateTime value) {
    return DateToText(value) + " " + TimeToText(value);
}

std::string FloatToText(double value) {
    char buf[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::optional<TDateTime> TextToDate(std::string_view text) {
    int y = 0, m = 0, d = 0;
    // A trailing character rejects the text, as in "2026-12-10x".
    if (!ParseDatePart(text, y, m, d) || !text.empty()) return std::nullopt;
    return EncodeDateTime(y, m, d);
}

std::optional<TDateTime> TextToTime(std::string_view text) {
    int h = 0, mi = 0, s = 0;
    if (!ParseTimePart(text, h, mi, s) || !text.empty()) return std::nullopt;
    // A time alone is only a day fraction: "12:00" gives 0.5.
    return (h * 3600 + mi * 60 + s) / 86400.0;
}

std::optional<TDateTime> TextToDateTime(std::string_view text) {
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ParseDatePart(text, y, m, d)) return std::nullopt;
    if (text.empty()) return EncodeDateTime(y, m, d);
    if (!Expect(text, ' ') || !ParseTimePart(text, h, mi, s) || !text.empty()) return std::nullopt;
    return EncodeDateTime(y, m, d, h, mi, s);
}

std::optional<double> TextToFloat(std::string_view text) {
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace tessaly
