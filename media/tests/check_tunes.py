#!/usr/bin/python3
"""Reads the built tunes back with mido, a reader that is not our writer,
and checks each against its catalogue measures, plus a few musical ones that
noise would fail: notes on the key's scale, the melody ending on the tonic,
drums on the 16th grid.

Usage: check_tunes.py FOLDER   (the folder the media generator writes)
"""

import os
import sys
import unittest

import mido

FOLDER = sys.argv.pop(1) if len(sys.argv) > 1 else '.'

GM_ON = (0x7E, 0x7F, 0x09, 0x01)
C_MAJOR = {0, 2, 4, 5, 7, 9, 11}

# Channels and programs count from 1, as the catalogue writes them.
TUNES = {
    'ReselectTune': dict(
        format=0, tracks=1, tpq=480, tempo=480000, time_signatures=[], key_signatures=[],
        programs={1: 81, 2: 81, 3: 11, 4: 11, 5: 39, 6: 39, 7: 82, 8: 82, 9: 82, 10: 1,
                  11: 50, 12: 28, 13: 28},
        notes_per_channel={}, notes=1434,
        volume_channels=set(range(1, 14)), pan_channels={7, 8, 9, 12, 13},
        ticks=41964, seconds=41.96, gm_on_first=True,
        track_names=1, texts=1,
        # A minor: its own scale plus the G sharp of the E chord that leads home.
        scale=C_MAJOR | {8}, melody_channel=1, tonic=9),
    'StartTune': dict(
        format=1, tracks=4, tpq=120, tempo=413793, time_signatures=[(4, 4)],
        key_signatures=['C'], programs={10: 1, 12: 57, 14: 1},
        notes_per_channel={10: 216, 12: 72, 14: 121}, notes=409,
        volume_channels={10, 12, 14}, pan_channels=set(),
        ticks=9303, seconds=32.08, gm_on_first=False,
        track_names=4, texts=0,
        scale=C_MAJOR, melody_channel=12, tonic=0),
    'MainWindowMusic': dict(
        format=0, tracks=1, tpq=120, tempo=461538, time_signatures=[(4, 4)],
        key_signatures=['C'], programs={1: 1, 2: 31, 3: 1, 4: 118},
        notes_per_channel={}, notes=122,
        volume_channels=set(), pan_channels={1, 2, 3, 4},
        ticks=3810, seconds=14.65, gm_on_first=False,
        track_names=1, texts=0,
        scale=C_MAJOR, melody_channel=1, tonic=0),
}


def note_ons(messages):
    return [m for m in messages if m.type == 'note_on' and m.velocity > 0]


def absolute(track):
    """(tick, message) pairs of one track."""
    now = 0
    for message in track:
        now += message.time
        yield now, message


class TuneMeasures(unittest.TestCase):
    def check(self, name):
        want = TUNES[name]
        midi = mido.MidiFile(os.path.join(FOLDER, name + '.mid'))
        merged = list(mido.merge_tracks(midi.tracks))

        self.assertEqual(midi.type, want['format'], 'file format')
        self.assertEqual(len(midi.tracks), want['tracks'], 'tracks')
        self.assertEqual(midi.ticks_per_beat, want['tpq'], 'ticks per quarter note')

        tempos = [m.tempo for m in merged if m.type == 'set_tempo']
        self.assertEqual(tempos, [want['tempo']], 'tempo')
        self.assertEqual([(m.numerator, m.denominator) for m in merged if m.type == 'time_signature'],
                         want['time_signatures'], 'time signature')
        self.assertEqual([m.key for m in merged if m.type == 'key_signature'],
                         want['key_signatures'], 'key signature')

        programs = {m.channel + 1: m.program + 1 for m in merged if m.type == 'program_change'}
        self.assertEqual(programs, want['programs'], 'programs')
        self.assertEqual(len([m for m in merged if m.type == 'program_change']), len(want['programs']),
                         'one program change a channel')

        notes = note_ons(merged)
        played = {m.channel + 1 for m in notes}
        self.assertEqual(played, set(want['programs']), 'channels that play notes')
        # The player selects no instrument itself: each channel's comes at the
        # first tick, ahead of its first note in the order a player reads
        # them (by tick, then track by track).
        timed = list(zip(absolute(merged), range(len(merged))))
        for channel in played:
            first_program = next((tick, i) for (tick, m), i in timed
                                 if m.type == 'program_change' and m.channel + 1 == channel)
            first_note = next((tick, i) for (tick, m), i in timed
                              if m.type == 'note_on' and m.velocity > 0 and m.channel + 1 == channel)
            self.assertEqual(first_program[0], 0, f'the program of channel {channel} at the first tick')
            self.assertLess(first_program[1], first_note[1], f'the program of channel {channel} before its first note')
        for channel, count in want['notes_per_channel'].items():
            self.assertEqual(len([m for m in notes if m.channel + 1 == channel]), count,
                             f'notes on channel {channel}')
        self.assertEqual(len(notes), want['notes'], 'notes')

        def controlled(number):
            return {m.channel + 1 for m in merged if m.type == 'control_change' and m.control == number}
        self.assertEqual(controlled(7), want['volume_channels'], 'channel volume')
        self.assertEqual(controlled(10), want['pan_channels'], 'pan')

        sysex = [m for m in merged if m.type == 'sysex']
        if want['gm_on_first']:
            self.assertEqual(midi.tracks[0][0].type, 'sysex', 'General MIDI System On first')
            self.assertEqual(tuple(midi.tracks[0][0].data), GM_ON, 'General MIDI System On')
            self.assertEqual(len(sysex), 1, 'one system-exclusive message')
        else:
            self.assertEqual(sysex, [], 'no system-exclusive message')

        self.assertEqual(len([m for m in merged if m.type == 'track_name']), want['track_names'], 'track names')
        self.assertEqual(len([m for m in merged if m.type == 'text']), want['texts'], 'text events')

        ends = [sum(m.time for m in track) for track in midi.tracks]
        self.assertEqual(max(ends), want['ticks'], 'length in ticks')
        self.assertAlmostEqual(midi.length, want['seconds'], delta=0.006, msg='length in seconds')

        # Every note is released, after it was struck.
        for track in midi.tracks:
            held = {}
            for tick, m in absolute(track):
                key = (getattr(m, 'channel', None), getattr(m, 'note', None))
                if m.type == 'note_on' and m.velocity > 0:
                    self.assertNotIn(key, held, f'{key} struck while sounding')
                    held[key] = tick
                elif m.type in ('note_off', 'note_on'):
                    self.assertIn(key, held, f'{key} released unstruck')
                    del held[key]
            self.assertEqual(held, {}, 'notes left sounding')

        # Music, not noise: pitched notes keep to the key's scale, the tune
        # ends on the tonic, and the drums keep time on the 16th grid.
        pitched = [m for m in notes if m.channel != 9]
        self.assertTrue(all(m.note % 12 in want['scale'] for m in pitched), 'notes on the scale')
        melody = [m for m in pitched if m.channel + 1 == want['melody_channel']]
        self.assertGreater(len(melody), 30, 'a melody')
        self.assertEqual(melody[-1].note % 12, want['tonic'], 'the melody ends on the tonic')
        leaps = [abs(b.note - a.note) for a, b in zip(melody, melody[1:])]
        self.assertGreater(sum(1 for leap in leaps if leap <= 5) / len(leaps), 0.6,
                           'the melody moves mostly by steps and small leaps')
        sixteenth = want['tpq'] // 4
        for track in midi.tracks:
            for tick, m in absolute(track):
                if m.type == 'note_on' and m.velocity > 0 and m.channel == 9:
                    self.assertEqual(tick % sixteenth, 0, f'drum off the grid at tick {tick}')

    def test_start_tune(self):
        self.check('StartTune')
        midi = mido.MidiFile(os.path.join(FOLDER, 'StartTune.mid'))
        tempo_track, *note_tracks = midi.tracks
        self.assertEqual(note_ons(tempo_track), [], 'the tempo track has no notes')
        self.assertTrue(any(m.type == 'track_name' and m.name for m in tempo_track),
                        'the tempo track is named')
        for track, channel in zip(note_tracks, (10, 12, 14)):
            with self.subTest(channel=channel):
                self.assertEqual({m.channel + 1 for m in note_ons(track)}, {channel},
                                 'one channel a note track')
                self.assertEqual([m.port for m in track if m.type == 'midi_port'], [0], 'MIDI port 0')
                self.assertEqual([m.name for m in track if m.type == 'track_name'], [''], 'empty name')
                self.assertEqual(len([m for m in track if m.type == 'control_change' and m.control == 7]),
                                 1, 'channel volume')

    def test_reselect_tune(self):
        self.check('ReselectTune')

    def test_main_window_music(self):
        self.check('MainWindowMusic')


if __name__ == '__main__':
    unittest.main(verbosity=2)
