#pragma once

#include <QWidget>

// Integer tags on views, by which a screen finds its views again.
class ViewTag {
public:
    static void setTag(QWidget* view, qint64 tag);
    // 0 for a view that was never tagged.
    [[nodiscard]] static qint64 tag(const QWidget* view);
    // The view itself when it carries the tag, else the first descendant that does (depth first,
    // children in their order), else nullptr.
    [[nodiscard]] static QWidget* viewWithTag(QWidget* root, qint64 tag);
};
