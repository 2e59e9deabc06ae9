/*
 * Gives AnnouncedLabel an accessible interface that reports it as static text with a read-only
 * text interface, installed from the constructor. announce then sends the new text out as a
 * removal of the old text at offset 0 followed by an insertion of the new one there.
 */
#include "tools/announcedlabel.h"

#include "base/accessiblefactory.h"

#include <QAccessibleWidget>

namespace {

class AnnouncedLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AnnouncedLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    QString text(QAccessible::Text t) const override
    {
        // An explicit accessible name wins; otherwise the label's current text is its name, so
        // reading the name reads what is shown.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Answering for the text interface lets clients ask for characterCount and text ranges
        // drawn from the label's text.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text with no caret and no selection.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    // Example: start 2 and end 5 on "hello" give mid(2, 3), that is "llo".
    QString text(int start, int end) const override { return label()->text().mid(start, end - start); }
    int characterCount() const override { return int(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    const QLabel *label() const { return static_cast<const QLabel *>(widget()); }
};

} // namespace

AnnouncedLabel::AnnouncedLabel(QWidget *parent) : QLabel(parent)
{
    installAccessibleInterface<AnnouncedLabel, AnnouncedLabelAccessible>();
}

void AnnouncedLabel::announce(const QString &text)
{
    const QString before = this->text();
    setText(text);
    // An empty previous text has nothing to remove, so only the insertion event is sent.
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, 0, before);
        QAccessible::updateAccessibility(&removed);
    }
    QAccessibleTextInsertEvent inserted(this, 0, text);
    QAccessible::updateAccessibility(&inserted);
}
