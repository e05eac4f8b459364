#include "editing/spreadsheettime.h"

#include "core/codepage.h"
#include "core/gbktext.h"
#include "core/timetext.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace ringvale {

namespace {

enum class HalfDay { Morning, Afternoon, Noon };

struct Marker {
    std::string_view text;
    HalfDay half;
};

// Longest first, so that "A.M." is not read as "AM" followed by dots.
constexpr std::array<Marker, 10> kMarkers = {{
    {"A.M.", HalfDay::Morning},
    {"P.M.", HalfDay::Afternoon},
    {"AM", HalfDay::Morning},
    {"PM", HalfDay::Afternoon},
    {"上午", HalfDay::Morning},
    {"凌晨", HalfDay::Morning},
    {"早上", HalfDay::Morning},
    {"下午", HalfDay::Afternoon},
    {"晚上", HalfDay::Afternoon},
    {"中午", HalfDay::Noon},
}};

constexpr int kSecondsPerDay = 24 * 3600;
constexpr std::size_t kFractionDigitsAtLeast = 3; // "0.30" stays half past midnight

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string hhmmss(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// "0.5833333" or ".5833333": a fraction of a day, as a spreadsheet stores a time.
std::string fromDayFraction(std::string_view cell) {
    if (cell.starts_with("0"))
        cell.remove_prefix(1);
    if (!cell.starts_with(".") || cell.size() - 1 < kFractionDigitsAtLeast)
        return {};
    double fraction = 0;
    double scale = 0.1;
    for (const char c : cell.substr(1)) {
        if (c < '0' || c > '9')
            return {};
        fraction += (c - '0') * scale;
        scale /= 10;
    }
    const int seconds = static_cast<int>(std::lround(fraction * kSecondsPerDay));
    return seconds < kSecondsPerDay ? hhmmss(seconds) : std::string();
}

std::string fromTwelveHour(const std::string& clock, HalfDay half) {
    const std::string time = normalizeTimeText(gbkFromUtf8(clock));
    if (time.empty())
        return {};
    const int hour = (time[0] - '0') * 10 + (time[1] - '0');
    if (hour < 1 || hour > 12)
        return {};
    int hour24 = hour % 12;
    if (half == HalfDay::Afternoon || (half == HalfDay::Noon && hour < 3))
        hour24 += 12;
    if (half == HalfDay::Noon && hour == 12)
        hour24 = 12;
    return hhmmss(hour24 * 3600 + textToInt(time.substr(3, 2)) * 60 + textToInt(time.substr(6, 2)));
}

} // namespace

std::string spreadsheetTime(std::string_view utf8Cell) {
    const std::string cell = textTrim(std::string(utf8Cell));
    const std::string upper = upperAscii(cell);
    for (const Marker& marker : kMarkers) {
        std::string clock;
        if (upper.starts_with(marker.text))
            clock = cell.substr(marker.text.size());
        else if (upper.ends_with(marker.text))
            clock = cell.substr(0, cell.size() - marker.text.size());
        else
            continue;
        return fromTwelveHour(textTrim(clock), marker.half);
    }
    if (const std::string fraction = fromDayFraction(cell); !fraction.empty())
        return fraction;
    return normalizeTimeText(gbkFromUtf8(cell));
}

} // namespace ringvale
