#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <optional>

namespace tavo {

// Reads iCalendar files (.ics: exported calendars, a desktop calendar's local store, the items
// of a vdir) through libical, which resolves time zones (TZID with the file's own VTIMEZONE
// or the system's zone database) and expands repeating events.
namespace ICalendarReader {

// For each event that takes place in the window [from, to] (one that began earlier and is still
// going counts, and so does a repeating event with an occurrence there), in file order: its
// title, then the name of each attendee that has one. Nothing when the bytes hold no calendar.
std::optional<QStringList> eventValues(const QByteArray& bytes, const QDateTime& from, const QDateTime& to);

} // namespace ICalendarReader
} // namespace tavo
