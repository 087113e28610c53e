/*
 * Opens context menus by name. The filter sits on the panel and on the children present at
 * construction that keep the default context-menu policy, and it walks up from the clicked widget
 * to the panel, popping up the first menu found.
 */
#include "popup_menus.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

PopupMenus::PopupMenus(QWidget* panel, std::function<QMenu*(const QString&)> menuNamed)
    : QObject(panel), panel_(panel), menuNamed_(std::move(menuNamed)) {
    panel->installEventFilter(this);
    for (QWidget* child : panel->findChildren<QWidget*>())
        if (child->contextMenuPolicy() == Qt::DefaultContextMenu) child->installEventFilter(this);
}

void PopupMenus::attach(QWidget* control, const char* menuName) {
    if (menuName) control->setProperty("popupMenu", QString::fromUtf8(menuName));
}

bool PopupMenus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    for (auto* control = qobject_cast<QWidget*>(watched); control; control = control->parentWidget()) {
        const QString name = control->property("popupMenu").toString();
        // An empty property, or a name the lookup returns no menu for, moves the search on to the
        // parent widget.
        if (QMenu* menu = name.isEmpty() ? nullptr : menuNamed_(name)) {
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (control == panel_) break;
    }
    return false;
}
