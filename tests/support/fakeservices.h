#pragma once

#include "base/services.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Stands in for the person at the screen: records every box and tune asked
// for, answers the file dialog and the random draws from queues, and
// never blocks.
class FakeServices : public Services
{
public:
    struct Box { QString title; QString text; };
    struct Tune { QByteArray smf; int plays = 1; };

    void messageBox(QWidget *, const QString &text, const QString &title) override
    {
        boxes.append({title, text});
        if (onMessageBox)
            onMessageBox(boxes.last());
    }

    QString openFileName(QWidget *, const QString &filter) override
    {
        fileFilters.append(filter);
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

    // Draws come from `draws` while it lasts, then the upper bound itself.
    int randomInt(int upper) override
    {
        randomBounds.append(upper);
        return draws.isEmpty() ? upper : draws.takeFirst();
    }

    void playTune(const QByteArray &smf, int plays) override { tunes.append({smf, plays}); }

    QList<Box> boxes;
    QList<Tune> tunes;
    QStringList fileFilters;
    QStringList fileNames;
    QList<int> draws;
    QList<int> randomBounds;
    // Runs while a box is "open", to test what happens meanwhile.
    std::function<void(const Box &)> onMessageBox;
};
