#include "sound/smfheader.h"

#include <algorithm>
#include <tuple>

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
    if (length > quint32(bytes.size() - 8 - 8))
        return false;
    return bytes.mid(8 + qsizetype(length), 4) == "MTrk";
}

} // namespace smf

namespace smf {

namespace {


// When an event is played: FluidSynth's player plays, at each tick, the
// tracks in their order, and each track's events in theirs.
using When = std::tuple<quint64, int, int>; // tick, track, event within it
constexpr When Never{~quint64(0), 0, 0};

// A track's events from `at` to `end`: for each channel when its first note
// and its first program change are played.
bool scanTrack(const QByteArray &bytes, qsizetype at, qsizetype end, int track, When firstNote[16],
               When firstProgram[16], int program[16])
{
    const auto byte = [&](qsizetype i) { return quint8(bytes.at(i)); };
    const auto number = [&](quint64 &value) { // a variable-length quantity
        value = 0;
        for (int i = 0; i < 4 && at < end; ++i) {
            const quint8 b = byte(at++);
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    quint64 tick = 0;
    quint8 status = 0;
    for (int event = 0; at < end; ++event) {
        quint64 delta = 0;
        if (!number(delta) || at >= end)
            return false;
        tick += delta;
        if (byte(at) & 0x80)
            status = byte(at++);
        if (status == 0xFF || status == 0xF0 || status == 0xF7) { // meta and system exclusive: skipped
            if (status == 0xFF && at++ >= end)
                return false;
            quint64 length = 0;
            if (!number(length) || length > quint64(end - at))
                return false;
            at += qsizetype(length);
            status = 0; // no running status across them
            continue;
        }
        const int kind = status >> 4;
        const int channel = status & 0x0F;
        const int data = (kind == 0xC || kind == 0xD) ? 1 : 2;
        if (kind < 0x8 || at + data > end)
            return false;
        const When when{tick, track, event};
        if (kind == 0x9 && byte(at + 1) > 0)
            firstNote[channel] = std::min(firstNote[channel], when);
        else if (kind == 0xC && when < firstProgram[channel]) {
            firstProgram[channel] = when;
            program[channel] = byte(at) & 0x7F;
        }
        at += data;
    }
    return true;
}

} // namespace

std::array<int, 16> firstPrograms(const QByteArray &bytes)
{
    std::array<int, 16> defaults;
    defaults.fill(0);
    if (!hasPlayableHeader(bytes))
        return defaults;
    When firstNote[16], firstProgram[16];
    int program[16] = {};
    std::fill_n(firstNote, 16, Never);
    std::fill_n(firstProgram, 16, Never);
    qsizetype at = 8 + qsizetype(bigEndian(bytes, 4, 4));
    for (int track = 0; at + 8 <= bytes.size(); ++track) {
        const qsizetype length = qsizetype(bigEndian(bytes, at + 4, 4));
        const qsizetype end = at + 8 + length;
        if (end > bytes.size())
            return defaults;
        if (bytes.mid(at, 4) == "MTrk" && !scanTrack(bytes, at + 8, end, track, firstNote, firstProgram, program))
            return defaults;
        at = end;
    }
    std::array<int, 16> first;
    for (int c = 0; c < 16; ++c)
        first[c] = firstNote[c] == Never ? -1 : firstNote[c] < firstProgram[c] ? 0 : program[c];
    return first;
}

} // namespace smf
