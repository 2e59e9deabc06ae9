#include "game/spriteload.h"

#include "game/picturecost.h"
#include "game/picturefile.h"
#include "game/picturestream.h"
#include "game/spritedecoder.h"
#include "game/workbudget.h"

#include <QBuffer>
#include <QFile>

#include <malloc.h>

namespace spriteload {
namespace {

// What libjpeg may keep beside a JPEG's coefficients: its row buffers.
constexpr qint64 DecoderSlackBytes = qint64(16) << 20;

// A worker's arena keeps what a decode freed, and the pool's threads each
// have their own: given back when each step ends, it is not kept for the run.
void giveMemoryBack()
{
    malloc_trim(0);
}

QString tooCostly(qint64 budgetNs)
{
    return QStringLiteral("is too costly to decode (more than %1 s of a processor)").arg(double(budgetNs) / 1e9);
}

std::unique_ptr<PictureStream> openStream(const PictureSource &source, QString *fault)
{
    if (const auto *bytes = std::get_if<QByteArray>(&source)) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        return std::make_unique<PictureStream>(std::move(buffer));
    }
    std::unique_ptr<QFile> file = picturefile::open(std::get<QString>(source), fault);
    return file ? std::make_unique<PictureStream>(std::move(file)) : nullptr;
}

// Everything of the first step after the file is open; gives the fault.
QString loadFirst(std::unique_ptr<PictureStream> stream, QSize box, WorkBudget &budget, LoadedPicture &loaded)
{
    const std::optional<picturecost::Measure> picture = picturecost::measure(*stream);
    if (budget.spent())
        return tooCostly(BudgetNs);
    if (!picture)
        return QStringLiteral("is not a picture the program shows (GIF, JPEG, BMP or PNG)");
    if (picture->canvas.isEmpty())
        return (stream->reachedEnd() ? QStringLiteral("is a %1 picture cut short before its size")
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
    if (!stream->seek(0))
        return QStringLiteral("cannot be read: %1").arg(stream->errorString());

    auto decoder = std::make_shared<SpriteDecoder>(std::move(stream), picture->format, shown,
                                                   picture->decodedBytes + DecoderSlackBytes);
    decoder->setStop([&budget] { return budget(); });
    // A header can promise a picture that never comes: a file cut before its
    // first frame. Only a frame that decodes counts.
    std::optional<SpriteFrame> first = decoder->next();
    if (budget.spent())
        return tooCostly(BudgetNs);
    if (!first)
        return decoder->fault();
    loaded.canvas = picture->canvas;
    loaded.first = std::move(*first);
    loaded.loopCount = decoder->loopCount();
    loaded.maxFrames = picturecost::maxFrames(*picture, shown);
    if (picture->animated() && loaded.maxFrames > 1) {
        loaded.rest = decoder;
        loaded.budgetLeftNs = budget.leftNs();
    }
    decoder->setStop({}); // it refers to this step, which ends here
    return {};
}

} // namespace

void first(QPromise<LoadedPicture> &promise, const PictureSource &source, QSize box)
{
    LoadedPicture loaded;
    std::unique_ptr<PictureStream> stream = openStream(source, &loaded.fault);
    // Not by its size: a file under /proc says 0 and has lines to read.
    char byte = 0;
    if (stream && stream->peek(&byte, 1) <= 0) {
        loaded.empty = true;
    } else if (stream) {
        WorkBudget budget([&promise] { return promise.isCanceled(); }, BudgetNs);
        stream->setStop([&budget] { return budget(); });
        loaded.fault = loadFirst(std::move(stream), box, budget, loaded);
    }
    giveMemoryBack();
    promise.addResult(std::move(loaded));
}

void rest(QPromise<LoadedFrames> &promise, const std::shared_ptr<SpriteDecoder> &decoder, int frames,
          qint64 budgetNs)
{
    WorkBudget budget([&promise] { return promise.isCanceled(); }, budgetNs);
    decoder->setStop([&budget] { return budget(); });
    LoadedFrames loaded;
    // A GIF frame is drawn over the ones before it, so the decoder goes on
    // from where the first step left it.
    for (int n = 1; n < frames && !budget(); ++n) {
        std::optional<SpriteFrame> frame = decoder->next();
        if (!frame)
            break;
        loaded.frames.append(std::move(*frame));
    }
    decoder->setStop({});
    if (budget.spent()) {
        loaded.frames.clear();
        loaded.fault = tooCostly(BudgetNs);
    }
    giveMemoryBack();
    promise.addResult(std::move(loaded));
}

} // namespace spriteload
