#pragma once

#include <QLabel>

// A label whose new text a screen reader speaks as it appears: it is read as
// a label with a text, and each announced text goes out as the old text
// taken away and the new one put in its place.
class AnnouncedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AnnouncedLabel(QWidget *parent = nullptr);

    // Shows `text` and tells the accessibility bus, even when it is the
    // text already shown: the person asked again.
    void announce(const QString &text);
};
