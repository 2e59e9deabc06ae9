#pragma once

#include <QLoggingCategory>

// What the picture decoders say on the way (a stray byte, a bad checksum):
// off unless asked for, since the one line a refused picture gives says why.
Q_DECLARE_LOGGING_CATEGORY(lcDecoder)
