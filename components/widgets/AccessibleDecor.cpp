// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/AccessibleDecor.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>
#include <QWidget>

namespace lectavo {

namespace {

const char *const kDecorative = "lectavoDecorative";

// The children a plain container reports: Qt's own choice (no windows, menus or focus frames)
// without the decorative ones.
QList<QWidget *> ReportedChildren(const QWidget *container) {
    QList<QWidget *> out;
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || qobject_cast<QMenu *>(w) || qobject_cast<QFocusFrame *>(w) ||
            IsDecorative(w) || w->objectName() == QLatin1String("qt_rubberband"))
            continue;
        out << w;
    }
    return out;
}

class TContainerSkippingDecor : public QAccessibleWidget {
public:
    explicit TContainerSkippingDecor(QWidget *w) : QAccessibleWidget(w) {}
    int childCount() const override { return static_cast<int>(ReportedChildren(widget()).size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QWidget *> children = ReportedChildren(widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        return static_cast<int>(ReportedChildren(widget()).indexOf(child->object()));
    }
};

// Plain containers (QWidget itself, nothing derived) that hold a decorative widget get the
// interface above; everything else keeps Qt's own.
QAccessibleInterface *Factory(const QString &className, QObject *object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType() ||
        object->metaObject() != &QWidget::staticMetaObject)
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    for (const QObject *c : w->children())
        if (IsDecorative(c))
            return new TContainerSkippingDecor(w);
    return nullptr;
}

} // namespace

void MarkDecorative(QWidget *widget) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kDecorative, true);
    widget->setFocusPolicy(Qt::NoFocus);
    // An interface made for the container before (naming a widget may make one) would go on
    // reporting the decoration: it is dropped, and the next one is made by the factory above.
    if (QWidget *container = widget->parentWidget()) {
        QAccessibleInterface *old = QAccessible::queryAccessibleInterface(container);
        if (old && !dynamic_cast<TContainerSkippingDecor *>(old))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

bool IsDecorative(const QObject *object) {
    return object && object->property(kDecorative).toBool();
}

void NameControl(QWidget *widget, const char *objectName, const QString &name,
                 const QString &description) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

} // namespace lectavo
