#pragma once

class QApplication;

// Every window shows where the keyboard's focus is, however it got there.
namespace focusmarks {

void install(QApplication *app);

} // namespace focusmarks
