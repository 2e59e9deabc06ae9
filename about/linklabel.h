#pragma once

#include <QLabel>
#include <QUrl>

class QKeyEvent;
class QPaintEvent;

// A label that is one link: it takes the focus and shows it, Enter follows it
// as a click does, and a screen reader meets it as a link with its words for
// a name. The label's text is the words; the target is set apart.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent = nullptr);

    void setTarget(const QUrl &target);
    QString words() const { return m_words; }
    // Follows the link, as a click, Enter or a screen reader's press does.
    void follow();

signals:
    void followed(const QUrl &target);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_words;
    QUrl m_target;
};
