/*
 * Formats and parses the dates of saved messages. TMessageDate keeps calendar fields exactly as
 * written. WallSeconds and Weekday both build on DaysFromCivil, and the two mail-style texts index
 * kDays by Weekday and kMonths by month - 1, so those formatters need a month of 1 to 12.
 * ParseMessageDate scans the text once and classifies each word and digit run by its shape rather
 * than its position, then checks the date and turns a 12-hour time into 24-hour form.
 */
#include "text/MessageDate.h"

#include <cstdio>
#include <vector>

#include "text/DateTime.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

// Serves both for output and as prefixes that words are matched against while parsing: "December"
// matches "Dec".
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Uses the Gregorian leap rule, so 1900 gives February 28 days and 2000 gives 29. `month` must be
// 1 to 12.
int DaysInMonth(int year, int month) {
    static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kLength[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

// Adds the day count times 86400 to the time of day; `zoneMinutes` plays no part.
std::int64_t TMessageDate::WallSeconds() const {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

int TMessageDate::Weekday() const {
    const std::int64_t days = DaysFromCivil(year, month, day);
    // `days % 7` is negative for dates before 1970, and adding 11 keeps the sum non-negative. Day
    // 0 gives 11 % 7 = 4, Thursday.
    return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::string TMessageDate::ShortText() const {
    // Written digit by digit where every part fits its width (a list of a hundred thousand
    // messages shows as many dates); printf's form otherwise.
    if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99 &&
        hour >= 0 && hour <= 99 && minute >= 0 && minute <= 99) {
        // The range test above ensures every part fits its width, so no digit is lost.
        std::string out = "0000-00-00 00:00";
        // Writes digits from right to left into a fixed field: month 3 at width 2 becomes "03".
        auto put = [&out](std::size_t at, int value, int width) {
            for (int k = width - 1; k >= 0; --k, value /= 10)
                out[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
        };
        put(0, year, 4);
        put(5, month, 2);
        put(8, day, 2);
        put(11, hour, 2);
        put(14, minute, 2);
        return out;
    }
    // Negative or over-wide values fall back to printf, which may write a longer text.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    return buf;
}

std::string TMessageDate::MailText() const {
    // "-0000" marks a zone that is not known.
    char zone[8] = "-0000";
    if (hasZone) {
        // For example, -480 minutes gives "-0800". `% 100` keeps the hours at two digits, so the
        // text fits `zone`.
        const int z = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
        std::snprintf(zone, sizeof zone, "%c%02d%02d", zoneMinutes < 0 ? '-' : '+', z / 60 % 100,
                      z % 60);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[Weekday()], day,
                  kMonths[month - 1], year, hour, minute, second, zone);
    return buf;
}

// %2d pads a single-digit day with a blank: "Tue Dec  4 …".
std::string TMessageDate::EnvelopeText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDays[Weekday()],
                  kMonths[month - 1], day, hour, minute, second, year);
    return buf;
}

std::optional<TMessageDate> ParseMessageDate(std::string_view text) {
    // Long texts are no dates: a page's date is a few dozen characters.
    if (text.size() > 200) text = text.substr(0, 200);
    TMessageDate d;
    int day = 0, year = 0;
    bool haveTime = false, pm = false, am = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsLetter(c)) {
            std::size_t j = i;
            while (j < text.size() && IsLetter(text[j])) ++j;
            const std::string_view word = text.substr(i, j - i);
            // The first word of three or more letters that starts with a month name sets the
            // month; later ones are ignored.
            if (d.month == 0 && word.size() >= 3) {
                for (int m = 0; m < 12; ++m) {
                    if (StartsText(kMonths[m], word)) {
                        d.month = m + 1;
                        break;  // no word starts with two of them
                    }
                }
            }
            // Only whole words count, but "9:05pm" still works because the letters after the
            // digits form their own word.
            if (SameText(word, "pm")) pm = true;
            if (SameText(word, "am")) am = true;
            i = j;
        } else if (IsDigit(c)) {
            std::size_t j = i;
            while (j < text.size() && IsDigit(text[j])) ++j;
            const std::string_view digits = text.substr(i, j - i);
            // A run of five or more digits rejects the whole text.
            if (digits.size() > 4) return std::nullopt;
            const int value = std::stoi(std::string(digits));
            // Only the first digit run followed by ":" is tried as a time.
            if (j < text.size() && text[j] == ':' && !haveTime) {
                // A time: H:MM or H:MM:SS.
                std::vector<int> parts{value};
                std::size_t k = j;
                while (k < text.size() && text[k] == ':' && parts.size() < 3) {
                    std::size_t e = k + 1;
                    while (e < text.size() && IsDigit(text[e]) && e - k <= 2) ++e;
                    if (e == k + 1) break;
                    parts.push_back(std::stoi(std::string(text.substr(k + 1, e - k - 1))));
                    k = e;
                }
                if (parts.size() >= 2) {
                    haveTime = true;
                    d.hour = parts[0];
                    d.minute = parts[1];
                    d.second = parts.size() > 2 ? parts[2] : 0;
                    i = k;
                    continue;
                }
            } else if (i > 0 && (text[i - 1] == '+' || text[i - 1] == '-') && digits.size() == 4 &&
                       haveTime) {
                // A zone needs four digits after a sign and an earlier time. "-0800" gives 8 * 60
                // = 480, then -480.
                d.hasZone = true;
                const int minutes = value / 100 * 60 + value % 100;
                d.zoneMinutes = text[i - 1] == '-' ? -minutes : minutes;
            } else if (digits.size() == 4 && year == 0) {
                year = value;
            } else if (digits.size() <= 2 && day == 0) {
                day = value;
            }
            i = j;
        } else {
            ++i;
        }
    }
    if (d.month == 0 || day == 0 || year == 0) return std::nullopt;
    // Months are already 1 to 12, so only the year range and the day's fit need checking.
    if (year < 1900 || year > 9999 || day > DaysInMonth(year, d.month)) return std::nullopt;
    // "9:05 pm" becomes 21:05, "12:30 am" becomes 00:30, and "12:30 pm" stays 12:30.
    if (pm && d.hour < 12) d.hour += 12;
    if (am && d.hour == 12) d.hour = 0;
    // An impossible time becomes midnight but keeps the date; second 60 is allowed.
    if (d.hour > 23 || d.minute > 59 || d.second > 60) d.hour = d.minute = d.second = 0;
    d.year = year;
    d.day = day;
    return d;
}

}  // namespace tessaly
