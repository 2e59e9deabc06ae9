#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

class QThread;

// Plays the program's tunes. Cheap to build: the soundfont and the audio
// device are set up off the GUI thread at the first play. Without either the
// player stays silent and says why once, in one line on standard error.
class TunePlayer : public QObject
{
    Q_OBJECT

public:
    explicit TunePlayer(QObject *parent = nullptr);
    // Soundfont files and FluidSynth audio driver names, each tried in order.
    TunePlayer(const QStringList &soundFonts, const QStringList &audioDrivers,
               QObject *parent = nullptr);
    ~TunePlayer() override;

    // Starts a Standard MIDI File `plays` times (at least once) and returns at
    // once; it stops the tune playing. Bytes that are no such file are ignored.
    void play(const QByteArray &smf, int plays = 1);
    void stop();
    // True while a tune sounds: not while the player sets itself up or is silent.
    bool isPlaying() const;

    static QStringList defaultSoundFonts();
    static QStringList defaultAudioDrivers();

signals:
    // The set-up started by the first play is over: sound, or silence for good.
    void setUpFinished(bool withSound);

private:
    struct Engine;

    void setUp();

    QStringList m_soundFonts;
    QStringList m_audioDrivers;
    std::unique_ptr<Engine> m_engine;
    QThread *m_setUp = nullptr;
};
