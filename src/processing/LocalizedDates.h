#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace tavo::LocalizedDates {

// The locale's medium date style: abbreviated month, no weekday ("Dec 17, 2026" in English
// of the United States, "17 Dec 2026" in British English).
QString mediumDate(const QDate& date, const QLocale& locale = QLocale());
// The locale's short time style ("3:04 PM", "15:04").
QString shortTime(const QTime& time, const QLocale& locale = QLocale());

} // namespace tavo::LocalizedDates
