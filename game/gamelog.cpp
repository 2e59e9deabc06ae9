#include "game/gamelog.h"

Q_LOGGING_CATEGORY(lcGame, "xhd.game")
