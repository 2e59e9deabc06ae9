#pragma once

#include <QTranslator>

// The few toolkit words Qt's own Simplified Chinese translation leaves in
// English, such as the file dialog's "Folder". Installed after Qt's, so it
// is asked first and answers only for its own words.
class ToolkitWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
