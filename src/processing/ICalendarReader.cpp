#include "processing/ICalendarReader.h"

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace tavo::ICalendarReader {
namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icaltimetype utcTime(qint64 secondsSinceEpoch) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(secondsSinceEpoch), 0, icaltimezone_get_utc_timezone());
}

// How many occurrences of one event's rules are looked at before it is given up on. A rule
// with a COUNT cannot be started at the window and is walked from its first occurrence: a
// daily meeting of a century is inside this, a rule repeating every second since 1970 is not,
// and a file must not keep an import busy for minutes.
constexpr int occurrenceBudget = 50000;

icaltimezone* zoneOf(const icaltimetype& time) {
    return const_cast<icaltimezone*>(time.zone ? time.zone : icaltimezone_get_utc_timezone());
}

qint64 secondsOf(const icaltimetype& time, icaltimezone* zone) {
    return static_cast<qint64>(icaltime_as_timet_with_zone(time, time.zone ? nullptr : zone));
}

// Whether an occurrence starting at `start` and lasting `length` seconds touches [from, to].
// An event without a duration at the very start of the window counts.
bool touches(qint64 start, qint64 length, qint64 from, qint64 to) {
    return start <= to && (start + length > from || start >= from);
}

// Times of the EXDATE properties, as seconds.
std::vector<qint64> exclusions(icalcomponent* event, icaltimezone* zone) {
    std::vector<qint64> times;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        times.push_back(secondsOf(icalproperty_get_exdate(p), zone));
    return times;
}

// The occurrences of one rule of an event, looked at up to the window's end.
class RuleWalk {
public:
    RuleWalk(const icaltimetype& dtstart, qint64 length, qint64 from, qint64 to, const std::vector<qint64>& excluded)
        : dtstart_(dtstart), zone_(zoneOf(dtstart)), length_(length), from_(from), to_(to), excluded_(excluded) {}

    // Whether an occurrence not excluded touches the window, spending at most `budget` steps.
    bool occurs(icalrecurrencetype rule, int& budget) const {
        // Nothing after the window matters; ending the rule there also ends libical's search
        // for an occurrence of a rule that has none (BYMONTH=2;BYMONTHDAY=30), which would
        // otherwise run on for centuries of days.
        const icaltimetype end = icaltime_from_timet_with_zone(static_cast<time_t>(to_), dtstart_.is_date, zone_);
        if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, end) > 0) rule.until = end;
        std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> walk(icalrecur_iterator_new(rule, dtstart_),
                                                                                icalrecur_iterator_free);
        if (!walk) return false;
        const qint64 earliest = from_ - length_;
        if (rule.count == 0 && secondsOf(dtstart_, zone_) < earliest) {
            const icaltimetype start =
                icaltime_from_timet_with_zone(static_cast<time_t>(earliest), dtstart_.is_date, zone_);
            (void)icalrecur_iterator_set_start(walk.get(), start);
        }
        for (; budget > 0; --budget) {
            const icaltimetype next = icalrecur_iterator_next(walk.get());
            if (icaltime_is_null_time(next)) return false;
            const qint64 start = secondsOf(next, zone_);
            if (start > to_) return false;
            if (touches(start, length_, from_, to_) &&
                std::find(excluded_.begin(), excluded_.end(), start) == excluded_.end())
                return true;
        }
        return false;
    }

private:
    icaltimetype dtstart_;
    icaltimezone* zone_;
    qint64 length_;
    qint64 from_;
    qint64 to_;
    const std::vector<qint64>& excluded_;
};

// Each rule of the event, at most `occurrenceBudget` occurrences in all. A rule with a COUNT
// is first walked without it from the window: only when that finds an occurrence there is it
// walked again from its start, to see whether the count reaches that far.
bool ruleOccursIn(icalcomponent* event, const icaltimetype& dtstart, qint64 length, qint64 from, qint64 to) {
    const std::vector<qint64> excluded = exclusions(event, zoneOf(dtstart));
    const RuleWalk walk(dtstart, length, from, to, excluded);
    int budget = occurrenceBudget;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && budget > 0;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        icalrecurrencetype uncounted = rule;
        uncounted.count = 0;
        if (!walk.occurs(uncounted, budget)) continue;
        if (rule.count == 0 || walk.occurs(rule, budget)) return true;
    }
    return false;
}

bool occursIn(icalcomponent* event, qint64 from, qint64 to) {
    const icaltimetype dtstart = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(dtstart)) return false;
    if (!icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        // The start and any RDATEs only: libical lists them without walking a rule. It counts
        // only what lies strictly inside the span, so the span starts a second early.
        bool occurs = false;
        icalcomponent_foreach_recurrence(
            event, utcTime(from - 1), utcTime(to),
            [](icalcomponent*, icaltime_span*, void* data) { *static_cast<bool*>(data) = true; }, &occurs);
        return occurs;
    }
    const icaltime_span first = icalcomponent_get_span(event);
    const qint64 length = std::max<qint64>(0, static_cast<qint64>(first.end) - static_cast<qint64>(first.start));
    return ruleOccursIn(event, dtstart, length, from, to);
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
