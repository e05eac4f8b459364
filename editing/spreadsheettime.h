#pragma once

// Times of day as spreadsheet programs write them back into a CSV: a 12-hour clock with its
// marker ("2:00:00 PM", "下午2:00"), a fraction of a day ("0.5833333" for 14:00) or the
// operator's own way of typing a time ("14:00", "８：００").

#include <string>
#include <string_view>

namespace ringvale {

// HH:MM:SS, or the empty text when the cell is no time of day. `utf8Cell` is the cell in UTF-8.
// A 12-hour time needs an hour from 1 to 12; 12 AM is midnight and 12 PM noon.
std::string spreadsheetTime(std::string_view utf8Cell);

} // namespace ringvale
