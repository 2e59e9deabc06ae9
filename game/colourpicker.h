#pragma once

#include <QColor>
#include <QToolButton>

class QMenu;
class QWidgetAction;

// A drop-down colour chooser: the button face shows the current colour, its
// menu offers a grid of standard colours and the full colour dialog. The grid
// is walked with the arrow keys and a colour chosen with Enter or Space.
class ColourPicker : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor currentColour READ currentColour WRITE setCurrentColour NOTIFY colourChanged USER true)

public:
    explicit ColourPicker(QWidget *parent = nullptr);

    QColor currentColour() const { return m_colour; }
    // Emits colourChanged when the colour differs from the current one.
    void setCurrentColour(const QColor &colour);

    // A colour as a screen reader says it: "深蓝色", "浅灰色".
    static QString colourWords(const QColor &colour);

signals:
    void colourChanged(const QColor &colour);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *swatchGrid();
    void focusSwatch();
    void chooseOther();
    void paintFace();

    QColor m_colour;
    QMenu *m_menu;
    QWidgetAction *m_grid = nullptr;
};
