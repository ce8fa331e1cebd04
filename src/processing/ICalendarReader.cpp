#include "processing/ICalendarReader.h"

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tavo::ICalendarReader {
namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icaltimetype utcTime(qint64 secondsSinceEpoch) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(secondsSinceEpoch), 0, icaltimezone_get_utc_timezone());
}

// libical reports every occurrence in the span it is given, and a rule may repeat every second:
// the window is asked a day at a time, and the first day with an occurrence settles it. libical
// counts only what lies strictly inside a span, so each span starts a second early: an event
// without a duration at the very start of a day is still found.
bool occursIn(icalcomponent* event, qint64 from, qint64 to) {
    if (icaltime_is_null_time(icalcomponent_get_dtstart(event))) return false;
    constexpr qint64 day = 24 * 60 * 60;
    bool occurs = false;
    for (qint64 start = from; start < to && !occurs; start += day) {
        icalcomponent_foreach_recurrence(
            event, utcTime(start - 1), utcTime(std::min(start + day, to)),
            [](icalcomponent*, icaltime_span*, void* data) { *static_cast<bool*>(data) = true; }, &occurs);
    }
    return occurs;
}

void appendEventValues(icalcomponent* event, QStringList& values) {
    const char* summary = icalcomponent_get_summary(event);
    values.append(QString::fromUtf8(summary ? summary : ""));
    for (icalproperty* attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER);
        const char* text = name ? icalparameter_get_cn(name) : nullptr;
        if (text && *text) values.append(QString::fromUtf8(text));
    }
}

// Events may sit in a calendar, in several calendars of one file, or stand alone.
void collectEvents(icalcomponent* component, qint64 from, qint64 to, QStringList& values) {
    if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
        if (occursIn(component, from, to)) appendEventValues(component, values);
        return;
    }
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        collectEvents(child, from, to, values);
}

} // namespace

std::optional<QStringList> eventValues(const QByteArray& bytes, const QDateTime& from, const QDateTime& to) {
    static std::once_flag quiet;
    // By default libical may abort the process on a malformed file; a bad file is no reason to.
    std::call_once(quiet, [] { icalerror_set_errors_are_fatal(0); });
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const QByteArray upper = text.toUpper();
    if (!upper.contains("BEGIN:VCALENDAR") && !upper.contains("BEGIN:VEVENT")) return std::nullopt;
    const Component root(icalparser_parse_string(text.constData()));
    if (!root) return std::nullopt;
    QStringList values;
    collectEvents(root.get(), from.toSecsSinceEpoch(), to.toSecsSinceEpoch(), values);
    return values;
}

} // namespace tavo::ICalendarReader
