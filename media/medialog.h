#pragma once

#include <QLoggingCategory>

// A built-in item that cannot be found: a fault of the build, said once.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
