#include "game/colourpicker.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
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

} // namespace

ColourPicker::ColourPicker(QWidget *parent) : QToolButton(parent), m_menu(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto *grid = new QWidgetAction(m_menu);
    grid->setDefaultWidget(swatchGrid());
    m_menu->addAction(grid);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("其他颜色…"), this, &ColourPicker::chooseOther);
    setMenu(m_menu);
    paintFace();
}

QWidget *ColourPicker::swatchGrid()
{
    auto *grid = new QWidget(m_menu);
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
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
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
