#include "app/modalwindows.h"

#include "about/aboutwindow.h"
#include "tools/agewindow.h"
#include "tools/calendarwindow.h"
#include "tools/relationwindow.h"

namespace {

template <typename Window>
void openModal(QWidget *owner)
{
    Window window(owner);
    window.exec();
}

} // namespace

void ModalWindows::open(Window which, QWidget *owner)
{
    switch (which) {
    case Window::About: {
        // A window of its own: as a dialog of the main window, weston does not
        // give it the keyboard when it comes up as the splash. It closes
        // itself soon enough not to be lost behind the main window for long.
        AboutWindow window(m_services);
        window.exec();
        break;
    }
    case Window::Relation:
        openModal<RelationWindow>(owner);
        break;
    case Window::Age:
        openModal<AgeWindow>(owner);
        break;
    case Window::Calendar:
        openModal<CalendarWindow>(owner);
        break;
    }
}
