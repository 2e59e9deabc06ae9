// The sound module's one entry. The program's sound thread calls it after
// loading the module and stays in it until the mailbox says quit.

#include "sound/soundworker.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void xhd_sound_run(TuneMailbox *mailbox)
{
    SoundWorker(*mailbox).run();
}
