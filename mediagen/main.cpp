// Writes every built-in tune, sprite picture and icon into one folder, the
// same bytes on every run. Runs at build time, on the offscreen platform.

#include "mediagen/appicon.h"
#include "mediagen/sprites.h"
#include "mediagen/tunes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <exception>
#include <functional>

namespace {

// Leaves an unchanged file alone, so nothing downstream rebuilds for it.
bool write(const QDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile existing(path);
    // A file that cannot be opened, such as one that does not exist yet, falls through to the
    // write.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "xhd_mediagen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xhd_mediagen OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir.path()))
        return 1;

    // Each entry pairs an output name with a generator; lambdas fix the scale or pixel size for
    // generators that take one.
    const std::pair<const char *, std::function<QByteArray()>> items[] = {
        {"MainWindowMusic.mid", tunes::mainWindowMusic},
        {"StartTune.mid", tunes::startTune},
        {"ReselectTune.mid", tunes::reselectTune},
        {"sprite1.gif", [] { return sprites::bean(); }},
        {"sprite2.gif", [] { return sprites::panda(); }},
        {"sprite3.gif", [] { return sprites::chick(); }},
        {"sprite1@2x.gif", [] { return sprites::bean(2); }},
        {"sprite2@2x.gif", [] { return sprites::panda(2); }},
        {"sprite3@2x.gif", [] { return sprites::chick(2); }},
        {"AppIcon.ico", appicon::ico},
        {"AppIcon-16.png", appicon::png},
        {"AppIcon-32.png", [] { return appicon::drawnPng(32); }},
        {"AppIcon-48.png", [] { return appicon::drawnPng(48); }},
        {"AppIcon-64.png", [] { return appicon::drawnPng(64); }},
        {"AppIcon-128.png", [] { return appicon::drawnPng(128); }},
        {"AppIcon-256.png", [] { return appicon::drawnPng(256); }},
        {"AppIcon.svg", appicon::svg},
    };
    bool ok = true;
    // write comes before && ok, so it is always evaluated, and one failure never skips the items
    // after it.
    for (const auto &[name, make] : items) {
        try {
            ok = write(dir, name, make()) && ok;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "xhd_mediagen: %s: %s\n", name, e.what());
            ok = false;
        }
    }
    // Exits with 0 only when every item was written or already current; 1 means at least one
    // failed, and 2 is for wrong usage.
    return ok ? 0 : 1;
}
