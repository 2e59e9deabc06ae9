#include "picture/bytewindow.h"

#include <QIODevice>

#include <limits>

ByteWindow::ByteWindow(QIODevice &device)
    // A file that tells no size (as those under /proc) is read to its end.
    : m_device(device), m_size(device.size() > 0 ? device.size() : std::numeric_limits<qint64>::max())
{
}

int ByteWindow::at(qint64 i)
{
    if (i < 0 || i >= m_size)
        return 0;
    if (i < m_start || i >= m_start + m_bytes.size()) {
        m_start = i;
        m_bytes = m_device.seek(i) ? m_device.read(Span) : QByteArray();
        if (m_bytes.isEmpty()) {
            m_size = i; // cut short, or stopped: the rest is not there
            return 0;
        }
    }
    return quint8(m_bytes[qsizetype(i - m_start)]);
}

qint64 ByteWindow::find(char byte, qint64 from)
{
    while (from < m_size) {
        at(from); // brings `from` into the window
        const qsizetype found = m_bytes.indexOf(byte, qsizetype(from - m_start));
        if (found >= 0)
            return m_start + found;
        from = m_start + m_bytes.size();
    }
    return m_size;
}
