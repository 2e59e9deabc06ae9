#include "app/desktopservices.h"

#include "sound/tuneplayer.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>

namespace {

// QMessageBox wraps its text at a width of its own choosing, which breaks a
// long line of a layout's text in two. The lines are kept whole where the
// screen has room for them.
void keepLinesWhole(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const QScreen *screen = box.screen();
    if (!label || !screen)
        return;
    label->ensurePolished();
    label->setWordWrap(false);
    const int whole = label->sizeHint().width();
    // The box itself never grows past about the width Qt allows it, less the icon.
    const int screenWidth = screen->availableGeometry().width();
    const int room = (screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000)) - 120;
    label->setMinimumWidth(qMin(whole, room));
}

} // namespace

DesktopServices::DesktopServices() : m_player(std::make_unique<TunePlayer>()) { }

DesktopServices::~DesktopServices() = default;

void DesktopServices::messageBox(QWidget *parent, const QString &text, const QString &title)
{
    // Texts keep the CR LF of the layouts; a label wants plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Information, title, shown, QMessageBox::Ok, parent);
    keepLinesWhole(box);
    box.exec();
}

QString DesktopServices::openFileName(QWidget *parent, const QString &filter)
{
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt keeps the dialog's folder, history, view and columns in a settings
    // file, which the program does not write; they carry over in memory.
    if (!m_fileDialogState.isEmpty())
        dialog.restoreState(m_fileDialogState);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_fileDialogState = dialog.saveState();
    if (chosen)
        m_chosenFile = dialog.selectedFiles().constFirst();
    return m_chosenFile;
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
