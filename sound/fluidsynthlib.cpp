/*
 * Loads FluidSynth at run time and resolves each function it needs into one Library, once. The
 * static is set by the first call, and C++ makes any other thread wait for it.
 */
#include "sound/fluidsynthlib.h"

#include "sound/soundlog.h"

#include <QLibrary>

namespace fluid {

const Library *library()
{
    static const Library *const opened = [] {
        static Library l;
        QLibrary file(QStringLiteral("fluidsynth"), 3); // the soname since FluidSynth 2.2
        QString problem = file.load() ? QString() : file.errorString();
// A failed load keeps its own text. Otherwise the first missing function is named.
#define XHD_FLUIDSYNTH_RESOLVE(name)                                                               \
    l.name = reinterpret_cast<decltype(l.name)>(file.resolve(#name));                              \
    if (!l.name && problem.isEmpty())                                                              \
        problem = file.fileName() + QLatin1String(" has no ") + QLatin1String(#name);
        XHD_FLUIDSYNTH_FUNCTIONS(XHD_FLUIDSYNTH_RESOLVE)
#undef XHD_FLUIDSYNTH_RESOLVE
        if (!problem.isEmpty()) {
            qCWarning(lcSound, "FluidSynth could not be opened (%s); tunes stay silent", qUtf8Printable(problem));
            // Cast so that both returns give the lambda one type.
            return static_cast<Library *>(nullptr);
        }
        return &l; // loaded for good: QLibrary leaves it open
    }();
    return opened;
}

} // namespace fluid
