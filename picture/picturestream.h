#pragma once

#include <QIODevice>

#include <functional>
#include <memory>

// A picture's bytes as its decoders read them, from a file or from memory,
// and the time its job may take: once the job is cancelled or has used up
// the processor time it was given on its thread, every read fails and
// stopped() says so, which the decoders ask between rows. So even one long
// frame is given up half way.
class PictureStream : public QIODevice
{
    Q_OBJECT

public:
    // `cancelled` is asked, and the time counted, on the thread that reads.
    PictureStream(std::unique_ptr<QIODevice> source, std::function<bool()> cancelled, qint64 budgetNs);
    ~PictureStream() override;

    // Whether to stop: cheap enough for a decoder to ask after every row.
    bool stopped();
    // Whether the time given is used up, looked at now.
    bool spent() const;
    // Whether a read since the last seek came to the end: the decoder has
    // had every byte.
    bool reachedEnd() const { return m_reachedEnd; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source->size(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    std::function<bool()> m_cancelled;
    qint64 m_end;
    qint64 m_lookedAt;
    bool m_spent = false;
    bool m_reachedEnd = false;
};
