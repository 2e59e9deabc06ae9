/*
 * Defines the lcMedia logging category under the name xhd.media.
 */
#include "media/medialog.h"

Q_LOGGING_CATEGORY(lcMedia, "xhd.media")
