/*
 * Turns the local clock into fractional days: 1900-01-01 18:00 gives 2.75.
 */
#include "shell/AppEnvironment.h"

#include <QDate>
#include <QDateTime>

double LocalDateNow()
{
    // Read once, so midnight cannot fall between date and time.
    const QDateTime now = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(now.date()));
    return days + now.time().msecsSinceStartOfDay() / 86400000.0;
}
