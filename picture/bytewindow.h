#pragma once

#include <QByteArray>

class QIODevice;

// Bytes of a device read by position through a small window, so a header can
// be walked without the whole file in memory. Past the end, or once the
// device fails, every byte reads as 0.
class ByteWindow
{
public:
    explicit ByteWindow(QIODevice &device);

    int at(qint64 i);
    // Where the next `byte` at or after `from` is, or size() if none.
    qint64 find(char byte, qint64 from);
    // The device's size, or more until its end has been read.
    qint64 size() const { return m_size; }

private:
    static constexpr qint64 Span = 64 * 1024;

    QIODevice &m_device;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_bytes;
};
