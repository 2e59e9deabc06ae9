#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <sys/resource.h>

// What this test process costs, as the kernel counts it: resident memory now
// or at its highest, and processor time on every thread.
namespace processmeter {

// "VmRSS" (now) or "VmHWM" (highest since resetPeak()), in bytes; -1 if unknown.
inline qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

// Lets the high-water mark start again from what is resident now, so what the
// test itself once made (a photo to write) does not hide what a step costs.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Processor time of the whole process so far, user and system, in ns.
inline qint64 cpuNs()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

} // namespace processmeter
