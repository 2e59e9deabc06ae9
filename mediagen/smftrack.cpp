/*
 * Builds Standard MIDI File bytes. Each event is stored as its message bytes with an absolute
 * tick, a rank and an insertion sequence. chunk sorts the events, writes variable-length delta
 * times with running status and closes the track at m_end. file puts the MThd header before the
 * track chunks. Channel messages are range-checked before they are stored, and the query methods
 * inspect the stored events.
 */
#include "mediagen/smftrack.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <stdexcept>

namespace {

// Seven bits per byte, most significant group first, with the high bit on every byte but the last.
// For example, 200 = 1*128 + 72 becomes 0x81 0x48, and 0 becomes a single 0x00.
void appendVariableLength(QByteArray &out, quint32 value)
{
    QByteArray reversed;
    reversed.append(char(value & 0x7F));
    while (value >>= 7)
        reversed.append(char(0x80 | (value & 0x7F)));
    std::reverse(reversed.begin(), reversed.end());
    out.append(reversed);
}

void appendBigEndian(QByteArray &out, quint32 value, int width)
{
    // For width 3, 480000 (0x075300) becomes 0x07 0x53 0x00.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

char statusByte(int kind, int channel)
{
    if (channel < 1 || channel > 16)
        throw std::invalid_argument("MIDI channel out of range");
    // Channel 10 with kind 0x90 gives 0x99.
    return char(kind | (channel - 1));
}

char dataByte(int value)
{
    if (value < 0 || value > 127)
        throw std::invalid_argument("MIDI data byte out of range");
    return char(value);
}

} // namespace

void SmfTrack::tempo(int tick, int microsecondsPerQuarter)
{
    QByteArray data;
    appendBigEndian(data, quint32(microsecondsPerQuarter), 3);
    meta(tick, 0x51, data);
}

void SmfTrack::timeSignature(int tick, int numerator, int denominatorPowerOfTwo)
{
    // 24 MIDI clocks per metronome click, eight 32nds per quarter.
    meta(tick, 0x58, bytesOf({char(numerator), char(denominatorPowerOfTwo), 24, 8}));
}

void SmfTrack::keySignature(int tick, int sharps, bool minor)
{
    meta(tick, 0x59, bytesOf({char(sharps), char(minor ? 1 : 0)}));
}

void SmfTrack::port(int tick, int port)
{
    meta(tick, 0x21, QByteArray(1, char(port)));
}

void SmfTrack::sysex(int tick, const QByteArray &body)
{
    QByteArray bytes(1, char(0xF0));
    // The stored length counts the body plus its closing F7.
    appendVariableLength(bytes, quint32(body.size() + 1));
    bytes.append(body);
    bytes.append(char(0xF7));
    add(tick, Rank::Meta, bytes);
}

void SmfTrack::program(int tick, int channel, int gmProgram)
{
    // GM programs 1 to 128 are sent as 0 to 127; anything else throws in dataByte.
    add(tick, Rank::Control, bytesOf({statusByte(0xC0, channel), dataByte(gmProgram - 1)}));
}

void SmfTrack::controller(int tick, int channel, int controller, int value)
{
    add(tick, Rank::Control,
        bytesOf({statusByte(0xB0, channel), dataByte(controller), dataByte(value)}));
}

void SmfTrack::note(int tick, int channel, int key, int velocity, int length)
{
    // A length of 0 would put the release at the strike's tick, where releases sort first, leaving
    // the key held.
    if (velocity < 1 || length < 1)
        throw std::invalid_argument("a note needs a velocity and a length");
    add(tick, Rank::NoteOn, bytesOf({statusByte(0x90, channel), dataByte(key), dataByte(velocity)}));
    // A note-on of velocity 0 releases the key and keeps the running status.
    add(tick + length, Rank::NoteOff, bytesOf({statusByte(0x90, channel), dataByte(key), 0}));
}

int SmfTrack::noteCount(int channel) const
{
    return int(std::count_if(m_events.cbegin(), m_events.cend(), [channel](const Event &e) {
        // The low nibble of the status byte is the channel minus 1.
        return e.rank == Rank::NoteOn && (channel == 0 || (quint8(e.bytes.at(0)) & 0x0F) == channel - 1);
    }));
}

int SmfTrack::lastTick() const
{
    int last = 0;
    for (const Event &e : m_events)
        last = std::max(last, e.tick);
    return last;
}

bool SmfTrack::hasOverlappingNotes() const
{
    QList<Event> sorted = m_events;
    // Releases at a tick sort before strikes at that tick, so a key released and struck at once
    // goes to 0 and then back to 1, not to 2.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event &a, const Event &b) {
        return std::tie(a.tick, a.rank) < std::tie(b.tick, b.rank);
    });
    std::map<int, int> held; // channel * 128 + key -> strikes not yet released
    for (const Event &e : sorted) {
        if (e.rank != Rank::NoteOn && e.rank != Rank::NoteOff)
            continue;
        int &count = held[(quint8(e.bytes.at(0)) & 0x0F) * 128 + e.bytes.at(1)];
        count += e.rank == Rank::NoteOn ? 1 : -1;
        if (count > 1)
            return true;
    }
    return false;
}

QByteArray SmfTrack::chunk() const
{
    QList<Event> sorted = m_events;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event &a, const Event &b) {
        return std::tie(a.tick, a.rank, a.sequence) < std::tie(b.tick, b.rank, b.sequence);
    });
    // The default m_end of 0 fails here once any event lies after tick 0.
    if (m_end < lastTick())
        throw std::logic_error("track ends before its last event");

    QByteArray body;
    int now = 0;
    char running = 0;
    for (const Event &e : sorted) {
        appendVariableLength(body, quint32(e.tick - now));
        now = e.tick;
        const char status = e.bytes.at(0);
        const bool channelMessage = (quint8(status) & 0xF0) != 0xF0;
        // A channel message with the same status as the one before drops its status byte; since
        // releases are velocity-0 note-ons, one channel's notes share a status.
        if (channelMessage && status == running) {
            body.append(e.bytes.mid(1));
        } else {
            body.append(e.bytes);
            // Meta and system events cancel the running status.
            running = channelMessage ? status : 0;
        }
    }
    // End of track comes m_end - now ticks after the last event.
    appendVariableLength(body, quint32(m_end - now));
    body.append(bytesOf({char(0xFF), 0x2F, 0}));

    QByteArray chunk("MTrk");
    // The length counts only the body, not the 8-byte chunk header.
    appendBigEndian(chunk, quint32(body.size()), 4);
    return chunk + body;
}

QByteArray SmfTrack::file(int format, int ticksPerQuarter, const QList<SmfTrack> &tracks)
{
    QByteArray out("MThd");
    // Header length 6, followed by format, track count and ticks per quarter, each 2 bytes.
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, quint32(format), 2);
    appendBigEndian(out, quint32(tracks.size()), 2);
    appendBigEndian(out, quint32(ticksPerQuarter), 2);
    for (const SmfTrack &track : tracks)
        out.append(track.chunk());
    return out;
}

void SmfTrack::add(int tick, Rank rank, QByteArray bytes)
{
    if (tick < 0)
        throw std::invalid_argument("event before the start of the track");
    // The sequence is the current event count, which keeps insertion order for ties in chunk's
    // sort.
    m_events.append({tick, rank, int(m_events.size()), std::move(bytes)});
}

void SmfTrack::meta(int tick, quint8 type, const QByteArray &data)
{
    QByteArray bytes = bytesOf({0xFF, type});
    // A meta event is FF, its type, the data length as a variable-length number, then the data.
    appendVariableLength(bytes, quint32(data.size()));
    add(tick, Rank::Meta, bytes + data);
}
