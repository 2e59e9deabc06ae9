#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// Everything a handler needs from the desktop goes through here, so tests can
// stand in for the person at the screen: they record each box and tune and fix
// the random draws without touching the handlers.
class Services
{
public:
    virtual ~Services() = default;

    // Information icon, one OK button; returns once dismissed.
    virtual void messageBox(QWidget *parent, const QString &text, const QString &title) = 0;
    // Open-file dialog with a file-type list. A cancelled dialog hands back
    // the name chosen last (the empty text before any was chosen).
    virtual QString openFileName(QWidget *parent, const QString &filter) = 0;
    // Uniform draw over 0..upper, both ends included (upper..0 for upper < 0).
    virtual int randomInt(int upper) = 0;
    // Starts a Standard MIDI File playing `plays` times and returns at once;
    // a new tune stops the one playing.
    virtual void playTune(const QByteArray &smf, int plays = 1) = 0;
};
