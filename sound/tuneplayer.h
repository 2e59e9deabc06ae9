#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QThread;
class QTimer;

// Plays the program's tunes. Cheap to build: FluidSynth, the soundfont and the
// audio device are set up off the GUI thread at the first play. Without any of
// them the player stays silent and says why once, in one line on standard
// error. Each tune is rendered ahead (TuneRecording), so the synth and its
// samples live only while it renders. Between tunes the audio device is
// closed, so silence costs no CPU.
class TunePlayer : public QObject
{
    Q_OBJECT

public:
    explicit TunePlayer(QObject *parent = nullptr);
    // Soundfont files and audio driver names, each tried in order: "pulseaudio"
    // is our own PulseOutput, any other name one of FluidSynth's drivers.
    TunePlayer(const QStringList &soundFonts, const QStringList &audioDrivers,
               QObject *parent = nullptr);
    ~TunePlayer() override;

    // Starts a Standard MIDI File `plays` times (at least once) and returns at
    // once; it stops the tune playing. Bytes that are no such file are ignored.
    void play(const QByteArray &smf, int plays = 1);
    void stop();
    // True while a tune sounds: not while the player sets itself up or is silent.
    bool isPlaying() const;
    // True while the audio device is open: from a play until shortly after its end.
    bool isDeviceOpen() const;

    // How long the device stays open after a tune, for its last notes to ring out.
    static constexpr int RestDelayMs = 3000;

    static QStringList defaultSoundFonts();
    static QStringList defaultAudioDrivers();

signals:
    // The set-up started by the first play is over: sound, or silence for good.
    void setUpFinished(bool withSound);

private:
    struct Engine;

    void startSetUp();
    void setUp();
    void rest();
    void closeDeviceIfQuiet();

    QStringList m_soundFonts;
    QStringList m_audioDrivers;
    std::unique_ptr<Engine> m_engine;
    QPointer<QThread> m_setUp;
    QTimer *m_restTimer;
};
