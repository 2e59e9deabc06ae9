#pragma once

#include <QComboBox>
#include <QDate>

class QCalendarWidget;
class QFrame;

// A one-line box showing a date in the Chinese lunar calendar. It starts on
// today; the arrow keys, the wheel and a drop-down month calendar change the
// date, and the text follows.
class LunarDateBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)

public:
    explicit LunarDateBox(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // Clamped to the range the drop-down calendar offers; invalid dates are ignored.
    void setDate(QDate date);

    static QDate minimumDate();
    static QDate maximumDate();

    void showPopup() override;
    void hidePopup() override;

    // The drop-down calendar, or null before it was first opened.
    QCalendarWidget *popupCalendar() const { return m_calendar; }

signals:
    void dateChanged(QDate date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPopup();
    void pickFromPopup(QDate date);

    QDate m_date;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
