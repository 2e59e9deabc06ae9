#pragma once

#include <QIODevice>

#include <functional>
#include <memory>

// A picture's bytes as its decoder reads them, from a file or from memory.
// Every read first asks whether to stop (the load was abandoned or has used
// up its time) and fails if so: decoders stop at a failed read, so even one
// long frame can be given up half way.
class PictureStream : public QIODevice
{
    Q_OBJECT

public:
    explicit PictureStream(std::unique_ptr<QIODevice> source);
    ~PictureStream() override;

    // Asked before every read; the worker that reads next sets it.
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }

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
    std::function<bool()> m_stop;
    bool m_reachedEnd = false;
};
