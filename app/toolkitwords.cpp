#include "app/toolkitwords.h"

#include <cstring>

namespace {

struct Word
{
    const char *context;
    const char *source;
    const char16_t *chinese;
};

// The type column of the file dialog, for everything but files (whose type
// is the MIME type's own translated comment).
constexpr Word words[] = {
    {"QAbstractFileIconProvider", "Folder", u"文件夹"},
    {"QAbstractFileIconProvider", "Drive", u"驱动器"},
    {"QAbstractFileIconProvider", "File", u"文件"},
    {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
    {"QAbstractFileIconProvider", "Unknown", u"未知"},
};

} // namespace

QString ToolkitWords::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Word &word : words) {
        if (std::strcmp(context, word.context) == 0 && std::strcmp(sourceText, word.source) == 0)
            return QString::fromUtf16(word.chinese);
    }
    return {};
}
