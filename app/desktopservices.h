#pragma once

#include "base/services.h"

#include <QByteArray>

#include <memory>

class TunePlayer;

// The services as the person at the screen meets them: real boxes, the real
// file dialog, a real random source and FluidSynth for the tunes.
class DesktopServices : public Services
{
public:
    DesktopServices();
    ~DesktopServices() override;

    void messageBox(QWidget *parent, const QString &text, const QString &title) override;
    QString openFileName(QWidget *parent, const QString &filter) override;
    int randomInt(int upper) override;
    void playTune(const QByteArray &smf, int plays = 1) override;

private:
    std::unique_ptr<TunePlayer> m_player;
    // What the file dialog showed last (folder, history, view, columns) and
    // the name chosen last: the run's only memory of it.
    QByteArray m_fileDialogState;
    QString m_chosenFile;
};
