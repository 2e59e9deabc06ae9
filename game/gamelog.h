#pragma once

#include <QLoggingCategory>

// Recoverable trouble in the game (an unreadable picture) goes here.
Q_DECLARE_LOGGING_CATEGORY(lcGame)
