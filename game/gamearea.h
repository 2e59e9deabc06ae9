#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class GameArea;
}

class QCheckBox;
class QTimer;
class Services;
class SpriteBox;

// The main window's client area: the evasive sprites, the selection panel
// and the game's timers, taunts and hints. Each handler is one short sequence
// of steps; they meet only through the controls' properties and the timers.
class GameArea : public QWidget
{
    Q_OBJECT

public:
    explicit GameArea(Services &services, QWidget *parent = nullptr);
    ~GameArea() override;

    // The built-in pictures of the sprites, read and decoded on workers; the
    // sprites stay empty until then. Asked for once the window's first frames
    // are on screen, so that the workers leave the cores to them.
    void loadSprites();

    // Sprite n (1 to 3) runs away unless the modifier state is Ctrl alone.
    void jump(int sprite, int modifierState);
    void catchSprite();

    // Selection panel: check box n (1 to 3) shows or hides sprite n.
    void showOrHideSprite(int n);
    void ownPicture();
    void windowColour();

    // Game flow.
    void start();
    void reselect();
    void taunt();
    void offerHelp();
    void chase(int modifierState);
    void hint();
    void realHint();

private:
    SpriteBox *sprite(int n) const;
    QCheckBox *spriteCheckBox(int n) const;
    void runAway(QWidget *control, bool absolute);
    void say(const char *text, const char *title);

    std::unique_ptr<Ui::GameArea> ui;
    Services &m_services;
    QTimer *const 时钟1;
    QTimer *const 时钟2;
    QTimer *const 时钟3;
    // A timer handler whose box is still open skips its turn, so boxes
    // cannot pile up while the player is away.
    bool m_tauntOpen = false;
    bool m_offerOpen = false;
    bool m_realHintOpen = false;
};
