#pragma once

#include <QObject>
#include <functional>

class QMenu;
class QWidget;

// Opens pop-up menus on a right click: the menu named in the clicked control's
// "popupMenu" property, or that of the nearest control around it that has one, up to
// the panel. Covers the controls in the panel when it is made.
class PopupMenus : public QObject {
public:
    PopupMenus(QWidget* panel, std::function<QMenu*(const QString& name)> menuNamed);

    static void attach(QWidget* control, const char* menuName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panel_;
    std::function<QMenu*(const QString&)> menuNamed_;
};
