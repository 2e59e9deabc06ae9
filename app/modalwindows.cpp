#include "app/modalwindows.h"

#include "about/aboutwindow.h"
#include "tools/agewindow.h"
#include "tools/calendarwindow.h"
#include "tools/relationwindow.h"

namespace {

template <typename Window>
void openModal()
{
    Window window;
    window.exec();
}

} // namespace

void ModalWindows::open(Window which)
{
    switch (which) {
    case Window::About: {
        AboutWindow window(m_services);
        window.exec();
        break;
    }
    case Window::Relation:
        openModal<RelationWindow>();
        break;
    case Window::Age:
        openModal<AgeWindow>();
        break;
    case Window::Calendar:
        openModal<CalendarWindow>();
        break;
    }
}
