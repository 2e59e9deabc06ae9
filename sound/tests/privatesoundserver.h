#pragma once

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <csignal>

// The tests' own PulseAudio server with a null sink, started by the test
// support's script and stopped with the fixture; apart from any desktop's.
// What a player plays is seen there, as a stream, just as a user hears it.
class PrivateSoundServer
{
public:
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    PrivateSoundServer()
    {
        if (!installed() || !m_runtime.isValid())
            return;
        m_script.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(SOUND_SERVER_SCRIPT), m_runtime.filePath(QStringLiteral("runtime"))});
        QDeadlineTimer deadline(20000);
        while (!m_script.canReadLine() && m_script.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_script.waitForReadyRead(int(deadline.remainingTime()));
        const QStringList line = QString::fromLocal8Bit(m_script.readLine()).trimmed().split(QLatin1Char(' '));
        if (line.size() == 2) {
            m_address = line.at(0);
            m_pid = line.at(1).toLongLong();
        } else {
            qInfo("the sound server did not start: %s", m_script.readAllStandardError().constData());
        }
    }
    ~PrivateSoundServer()
    {
        m_script.closeWriteChannel();
        if (!m_script.waitForFinished(10000))
            m_script.kill();
    }
    bool ready() const { return !m_address.isEmpty(); }
    // For PULSE_SERVER; empty when no server could be started.
    QString address() const { return m_address; }
    // The socket, for a test that puts it where libpulse looks.
    QString socket() const { return m_address.mid(5); }
    // True while a program plays to it.
    bool hasStream() const
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), m_address);
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        return pactl.waitForFinished(10000) && pactl.exitCode() == 0 && !pactl.readAllStandardOutput().trimmed().isEmpty();
    }
    // As a crash would end it.
    void kill() const
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
    }

private:
    QTemporaryDir m_runtime;
    QProcess m_script;
    QString m_address;
    qint64 m_pid = 0;
};

// Skips the test where PulseAudio is not installed; a server that does not
// start where it is fails it.
#define XHD_REQUIRE_SOUND_SERVER(server)                                                                   \
    do {                                                                                                   \
        if (!PrivateSoundServer::installed())                                                              \
            QSKIP("needs pulseaudio");                                                                     \
        QVERIFY2((server).ready(), "the private sound server did not start");                              \
    } while (false)
