/*
 * Checks the header fields of a Standard MIDI File, read big-endian, and that the first track
 * chunk starts where the header's length puts it.
 */
#include "sound/smfheader.h"

namespace smf {

namespace {

quint32 bigEndian(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

} // namespace

bool hasPlayableHeader(const QByteArray &bytes)
{
    constexpr qsizetype headerSize = 14;
    if (bytes.size() < headerSize + 8 || !bytes.startsWith("MThd"))
        return false;
    const quint32 length = bigEndian(bytes, 4, 4);
    const quint32 format = bigEndian(bytes, 8, 2);
    const quint32 tracks = bigEndian(bytes, 10, 2);
    const quint32 division = bigEndian(bytes, 12, 2);
    if (length < 6 || format > 1 || tracks == 0 || division == 0)
        return false;
    // The 8-byte header prefix, the header's length and the first chunk's 8-byte id and length
    // must all fit: a length of 6 needs 22 bytes, the minimum checked above.
    if (length > quint32(bytes.size() - 8 - 8))
        return false;
    return bytes.mid(8 + qsizetype(length), 4) == "MTrk";
}

} // namespace smf
