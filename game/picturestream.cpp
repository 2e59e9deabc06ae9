#include "game/picturestream.h"

PictureStream::PictureStream(std::unique_ptr<QIODevice> source)
    : m_source(std::move(source))
{
    // Unbuffered: the source buffers already, and a second buffer here would
    // part this device's position from the source's on a seek.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PictureStream::~PictureStream() = default;

bool PictureStream::seek(qint64 pos)
{
    m_reachedEnd = false;
    return QIODevice::seek(pos) && m_source->seek(pos);
}

qint64 PictureStream::readData(char *data, qint64 maxSize)
{
    if (m_stop && m_stop()) {
        setErrorString(QStringLiteral("stopped"));
        return -1;
    }
    const qint64 got = m_source->read(data, maxSize);
    // A file or buffer gives less than asked only at its end.
    m_reachedEnd = m_reachedEnd || (got >= 0 && got < maxSize);
    return got;
}
