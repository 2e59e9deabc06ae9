#pragma once

#include "base/services.h"

#include <QPointer>

#include <memory>

class QFileDialog;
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
    // One dialog for the run, so its folder history, view and columns carry
    // from one opening to the next without being written anywhere.
    QPointer<QFileDialog> m_fileDialog;
    QString m_chosenFile;
};
