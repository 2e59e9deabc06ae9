#pragma once

#include <QByteArray>

// A Standard MIDI File of `notes` piano quarter notes at 120 a minute, half
// a second each, the last one held to the end so that it rings out: a tune
// for tests where its length does not matter.
inline QByteArray shortTune(int notes = 2)
{
    QByteArray track("\x00\xFF\x51\x03\x07\xA1\x20" // 500000 microseconds a quarter
                     "\x00\xC0\x00",                // piano
                     10);
    for (int i = 0; i < notes; ++i) {
        const char key = char(60 + 4 * i);
        track += QByteArray("\x00\x90", 2) + key + '\x60';
        track += QByteArray("\x83\x60\x80", 3) + key + '\x40'; // 480 ticks on
    }
    track += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray smf("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14); // format 0, 480 ticks a quarter
    smf += "MTrk";
    for (int shift : {24, 16, 8, 0})
        smf += char(track.size() >> shift & 0xFF);
    return smf + track;
}
