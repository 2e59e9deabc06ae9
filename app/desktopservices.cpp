#include "app/desktopservices.h"

#include "sound/tuneplayer.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRandomGenerator>

DesktopServices::DesktopServices() : m_player(std::make_unique<TunePlayer>()) { }

DesktopServices::~DesktopServices() = default;

void DesktopServices::messageBox(QWidget *parent, const QString &text, const QString &title)
{
    // Texts keep the CR LF of the layouts; a label wants plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Information, title, shown, QMessageBox::Ok, parent);
    box.exec();
}

QString DesktopServices::openFileName(QWidget *parent, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

int DesktopServices::randomInt(int upper)
{
    const qint64 low = qMin(0, upper);
    const qint64 high = qMax(0, upper);
    return int(QRandomGenerator::global()->bounded(low, high + 1));
}

void DesktopServices::playTune(const QByteArray &smf, int plays)
{
    m_player->play(smf, plays);
}
