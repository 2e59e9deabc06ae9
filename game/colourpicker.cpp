#include "game/colourpicker.h"

#include "base/accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidgetAction>

namespace {

constexpr int GridRows = 6;
constexpr int StandardColours = 48;
constexpr int SwatchSize = 16;

QIcon swatchIcon(const QColor &colour, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(QColor(Qt::darkGray));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// A screen reader hears what the picker is for and then the colour it holds
// ("界面颜色：黑色"), as the face shows it; the colour is its value too. The
// menu opens with a press, as with Qt's own reading of a menu button.
class PickerAccessible : public QAccessibleWidget
{
public:
    explicit PickerAccessible(QWidget *picker) : QAccessibleWidget(picker, QAccessible::ButtonMenu) { }

    QString text(QAccessible::Text t) const override
    {
        const auto *picker = static_cast<const ColourPicker *>(widget());
        const QString colour = ColourPicker::colourWords(picker->currentColour());
        switch (t) {
        case QAccessible::Name:
            return picker->accessibleName().isEmpty() ? colour : picker->accessibleName() + u'：' + colour;
        case QAccessible::Value:
            return colour;
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction() << showMenuAction();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == showMenuAction())
            static_cast<ColourPicker *>(widget())->showMenu();
        else
            QAccessibleWidget::doAction(action);
    }
};

} // namespace

ColourPicker::ColourPicker(QWidget *parent) : QToolButton(parent), m_menu(new QMenu(this))
{
    installAccessibleInterface<ColourPicker, PickerAccessible>();
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("其他颜色…"), this, &ColourPicker::chooseOther);
    setMenu(m_menu);
    // The grid is made as the menu first opens: nothing shows it before. It
    // takes the keyboard as soon as the menu is up; the menu's own keys reach
    // its other item past the grid's last row.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (!m_grid) {
            m_grid = new QWidgetAction(m_menu);
            m_grid->setDefaultWidget(swatchGrid());
            m_menu->insertAction(m_menu->actions().value(0), m_grid);
        }
        QTimer::singleShot(0, this, &ColourPicker::focusSwatch);
    });
    paintFace();
}

void ColourPicker::focusSwatch()
{
    if (!m_menu->isVisible())
        return;
    const auto swatches = m_grid->defaultWidget()->findChildren<QToolButton *>();
    if (swatches.isEmpty())
        return;
    QToolButton *current = swatches.constFirst();
    for (QToolButton *swatch : swatches) {
        if (swatch->property("colour").value<QColor>() == m_colour)
            current = swatch;
    }
    m_menu->setActiveAction(m_grid);
    current->setFocus(Qt::TabFocusReason);
}

QString ColourPicker::colourWords(const QColor &colour)
{
    const QColor hsv = colour.toHsv();
    const int value = hsv.value();
    const int saturation = hsv.saturation();
    if (saturation < 40 || value < 40) {
        if (value < 40)
            return QStringLiteral("黑色");
        if (value > 235)
            return QStringLiteral("白色");
        return value < 128 ? QStringLiteral("深灰色") : QStringLiteral("浅灰色");
    }
    struct Hue
    {
        int upTo;
        const char16_t *name;
    };
    static constexpr Hue hues[] = {{15, u"红"},  {45, u"橙"},  {70, u"黄"},   {160, u"绿"},
                                   {200, u"青"}, {255, u"蓝"}, {290, u"紫"},  {340, u"紫红"},
                                   {360, u"红"}};
    const int hue = hsv.hue();
    QString name;
    for (const Hue &range : hues) {
        if (hue < range.upTo) {
            name = QString::fromUtf16(range.name);
            break;
        }
    }
    if (value < 160)
        name.prepend(u'深');
    else if (saturation < 128)
        name.prepend(u'浅');
    return name + u'色';
}

QWidget *ColourPicker::swatchGrid()
{
    auto *grid = new QWidget(m_menu);
    // In a group the swatches pass the focus on with the arrow keys, to the
    // nearest one in that direction.
    auto *group = new QButtonGroup(grid);
    group->setExclusive(false);
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < StandardColours; ++i) {
        const QColor colour = QColorDialog::standardColor(i);
        auto *swatch = new QToolButton(grid);
        swatch->setAutoRaise(true);
        swatch->setIconSize(QSize(SwatchSize, SwatchSize));
        swatch->setIcon(swatchIcon(colour, swatch->iconSize()));
        swatch->setToolTip(colour.name());
        swatch->setAccessibleName(colourWords(colour));
        swatch->setFocusPolicy(Qt::StrongFocus);
        swatch->setProperty("colour", colour);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        group->addButton(swatch);
        connect(swatch, &QToolButton::clicked, this, [this, colour] {
            m_menu->close();
            setCurrentColour(colour);
        });
        // The dialog's standard colours run down its columns; keep that order.
        layout->addWidget(swatch, i % GridRows, i / GridRows);
    }
    return grid;
}

void ColourPicker::setCurrentColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    paintFace();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    emit colourChanged(m_colour);
}

void ColourPicker::chooseOther()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this, QStringLiteral("其他颜色"));
    if (chosen.isValid())
        setCurrentColour(chosen);
}

void ColourPicker::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    paintFace();
}

// The face is one swatch as large as the button leaves room for beside its arrow.
void ColourPicker::paintFace()
{
    const QSize face(qMax(8, width() - 26), qMax(6, height() - 10));
    setIconSize(face);
    setIcon(swatchIcon(m_colour, face));
}
