// An iCalendar text from a file or a feed, as any bytes: no crash, and what it gives stays within
// the import's bounds whatever the rules say.

#include "core/holidayimport.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ringvale::HolidayImport read =
        ringvale::readHolidays(std::string_view(reinterpret_cast<const char*>(data), size), 2026);
    if (read.entries.size() + read.makeupDays.size() > ringvale::kMostImportedEntries)
        std::abort();
    for (const auto* list : {&read.entries, &read.makeupDays})
        for (const ringvale::CalendarEntry& entry : *list)
            if (!entry.range.yearly && entry.range.to < entry.range.from)
                std::abort();
    return 0;
}
