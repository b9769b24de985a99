// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/windowaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

// Gives marked widgets the Window role for screen readers: readAsWindow sets a property on the
// widget, and a factory installed once looks for it.
constexpr char WindowProperty[] = "velmoraReadAsWindow";

QAccessibleInterface* windowAccessible(const QString& /*className*/, QObject* object) {
    // Returning null leaves an unmarked object to Qt's other factories.
    if (!object || !object->isWidgetType() || !object->property(WindowProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void readAsWindow(QWidget& window) {
    // The static initializer runs once, so further windows do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
    window.setProperty(WindowProperty, true);
}

}  // namespace velmora
