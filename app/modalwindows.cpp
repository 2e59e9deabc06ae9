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
    case Window::About:
        openModal<AboutWindow>(owner);
        break;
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
