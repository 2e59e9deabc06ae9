/*
 * Makes a QLabel act as one link. setTarget wraps the label's first text, kept as the words, in an
 * anchor to the target. A click (through linkActivated), plain Return or Enter in keyPressEvent,
 * and a screen reader's press through LinkLabelAccessible all end in follow(), which emits
 * followed with the stored target. paintEvent draws a focus mark whenever the label has the focus.
 */
#include "about/linklabel.h"

#include "base/accessiblefactory.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// Qt reads a label with a link as plain text; this one is read as the link.
class LinkLabelAccessible : public QAccessibleWidget
{
public:
    explicit LinkLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::Link) { }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const LinkLabel *>(widget());
        // An explicit accessible name wins. Only when none is set does the reader hear the words
        // instead of the anchor markup.
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->words();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString &action) override
    {
        // Any other action goes to the base, so the inherited actions still work.
        if (action == pressAction())
            static_cast<LinkLabel *>(widget())->follow();
        else
            QAccessibleWidget::doAction(action);
    }
};

} // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    installAccessibleInterface<LinkLabel, LinkLabelAccessible>();
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::follow);
}

void LinkLabel::setTarget(const QUrl &target)
{
    // Only on the first call. Later calls would otherwise read back the generated anchor HTML and
    // nest it inside a new anchor.
    if (m_words.isEmpty())
        m_words = text();
    m_target = target;
    // Both parts are HTML-escaped, so an ampersand or angle bracket in the URL or the words cannot
    // break the markup.
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), m_words.toHtmlEscaped()));
}

void LinkLabel::follow()
{
    emit followed(m_target);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out because keypad Enter arrives with it. Shift+Return or
    // Ctrl+Enter still go to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A held key is still accepted but followed only once, so one press opens one mail.
        if (!event->isAutoRepeat())
            follow();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

// The label only marks a link it was tabbed into; this one is marked whenever
// it has the focus, which it has from the moment its window opens.
void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect mark;
    mark.initFrom(this);
    mark.state |= QStyle::State_KeyboardFocusChange;
    mark.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, &painter, this);
}
