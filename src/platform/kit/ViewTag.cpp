/*
 * Stores a view's tag as a dynamic Qt property and finds tagged views by a depth-first walk of the
 * widget tree.
 */
#include "platform/kit/ViewTag.h"

#include <QVariant>

namespace {
constexpr const char* kTagProperty = "kitViewTag";
}

void ViewTag::setTag(QWidget* view, qint64 tag)
{
    view->setProperty(kTagProperty, tag);
}

qint64 ViewTag::tag(const QWidget* view)
{
    // A null view, or one without the property, gives 0, so a search for tag 0 matches the first
    // untagged view.
    return view ? view->property(kTagProperty).toLongLong() : 0;
}

QWidget* ViewTag::viewWithTag(QWidget* root, qint64 tag)
{
    if (!root)
        return nullptr;
    if (ViewTag::tag(root) == tag)
        return root;
    for (QObject* child : root->children()) {
        if (auto* view = qobject_cast<QWidget*>(child)) {
            if (QWidget* found = viewWithTag(view, tag))
                return found;
        }
    }
    return nullptr;
}
