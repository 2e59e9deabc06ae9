#pragma once

#include <QByteArray>
#include <QList>

// One track chunk of a Standard MIDI File: events at absolute ticks, written
// in time order with delta times and running status. Channels count from 1
// and General MIDI programs from 1, as musicians and the GM table do.
class SmfTrack
{
public:
    void trackName(int tick, const QByteArray &name) { meta(tick, 0x03, name); }
    void text(int tick, const QByteArray &text) { meta(tick, 0x01, text); }
    void tempo(int tick, int microsecondsPerQuarter);
    void timeSignature(int tick, int numerator, int denominatorPowerOfTwo);
    void keySignature(int tick, int sharps, bool minor);
    void port(int tick, int port);
    // A system-exclusive message; `body` is what goes between F0 and F7.
    void sysex(int tick, const QByteArray &body);
    void program(int tick, int channel, int gmProgram);
    void controller(int tick, int channel, int controller, int value);
    void note(int tick, int channel, int key, int velocity, int length);
    // Where the end-of-track event goes; at least the last event's tick.
    void endAt(int tick) { m_end = tick; }

    // Notes on a channel, or on all channels for 0.
    int noteCount(int channel = 0) const;
    int lastTick() const;
    // True when a key is struck again on a channel before it was released.
    bool hasOverlappingNotes() const;

    QByteArray chunk() const;

    // The whole file: header chunk and the tracks in order.
    static QByteArray file(int format, int ticksPerQuarter, const QList<SmfTrack> &tracks);

private:
    // Meta and system events, then controls, then releases, then strikes:
    // a key released and struck at the same tick sounds twice.
    enum class Rank { Meta, Control, NoteOff, NoteOn };
    struct Event
    {
        int tick = 0;
        Rank rank = Rank::Meta;
        int sequence = 0;
        QByteArray bytes;
    };
    void add(int tick, Rank rank, QByteArray bytes);
    void meta(int tick, quint8 type, const QByteArray &data);

    QList<Event> m_events;
    int m_end = 0;
};
