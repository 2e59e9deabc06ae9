#include "picture/picturejob.h"

#include "picture/picturecost.h"
#include "picture/picturedecoder.h"
#include "picture/picturefile.h"
#include "picture/picturestream.h"

#include <QBuffer>
#include <QFile>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace picturejob {
namespace {

constexpr int WorkerNice = 10;

// What libjpeg may keep beside a JPEG's coefficients: its row buffers.
constexpr qint64 DecoderSlackBytes = qint64(16) << 20;

std::unique_ptr<QIODevice> openSource(const PictureSource &source, QString *fault)
{
    if (const auto *bytes = std::get_if<QByteArray>(&source)) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    return picturefile::open(std::get<QString>(source), fault);
}

QString tooCostly()
{
    return QStringLiteral("is too costly to decode (more than %1 s of a processor)").arg(double(BudgetNs) / 1e9);
}

// The whole job but its last words; gives the fault.
QString load(QPromise<PictureFrame> &promise, const PictureSource &source, QSize box)
{
    QString fault;
    std::unique_ptr<QIODevice> device = openSource(source, &fault);
    // Not by its size: a file under /proc says 0 and has lines to read.
    char byte = 0;
    if (!device || device->peek(&byte, 1) <= 0)
        return fault; // no bytes: the box shows nothing and says nothing
    PictureStream stream(std::move(device), [&promise] { return promise.isCanceled(); }, BudgetNs);

    const std::optional<picturecost::Measure> picture = picturecost::measure(stream);
    if (stream.spent())
        return tooCostly();
    if (!picture)
        return QStringLiteral("is not a picture the program shows (GIF, JPEG, BMP or PNG)");
    if (picture->canvas.isEmpty())
        return (stream.reachedEnd() ? QStringLiteral("is a %1 picture cut short before its size")
                                    : QStringLiteral("is a %1 picture whose header is damaged"))
            .arg(QString::fromLatin1(picture->format).toUpper());
    const QSize shown = picture->canvas.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    switch (picturecost::verdict(*picture, shown)) {
    case picturecost::Verdict::TooLarge:
        return QStringLiteral("is too large to show (%1)").arg(picturecost::describe(*picture));
    case picturecost::Verdict::TooCostly:
        return QStringLiteral("is too costly to decode (%1)").arg(picturecost::describe(*picture));
    case picturecost::Verdict::Affordable:
        break;
    }
    if (!stream.seek(0))
        return QStringLiteral("cannot be read: %1").arg(stream.errorString());

    PictureDecoder decoder(stream, picture->format, shown, picture->decodedBytes + DecoderSlackBytes);
    const int frames = picture->animated() ? picturecost::maxFrames(*picture, shown) : 1;
    for (int n = 0; n < frames; ++n) {
        std::optional<PictureFrame> frame = decoder.next();
        if (stream.spent())
            return tooCostly();
        // A header can promise a picture that never comes: only a frame that
        // decodes counts.
        if (!frame)
            return n == 0 ? decoder.fault() : QString();
        frame->loopCount = decoder.loopCount();
        promise.addResult(std::move(*frame));
        if (promise.isCanceled())
            break;
    }
    return {};
}

} // namespace

void run(QPromise<PictureFrame> &promise, const PictureSource &source, QSize box)
{
    // The window's thread goes first: a decode waits while it has work. The
    // pool's threads run nothing but these jobs, so they stay at this.
    setpriority(PRIO_PROCESS, id_t(gettid()), WorkerNice);
    const QString fault = load(promise, source, box);
    // The pool thread's arena keeps what the decode freed; it goes back now,
    // not at the end of the run.
    malloc_trim(0);
    if (!fault.isEmpty())
        promise.addResult(PictureFrame{{}, 0, 0, fault});
}

} // namespace picturejob
