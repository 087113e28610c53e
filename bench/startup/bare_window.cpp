// The baseline of the start-up benchmark: a plain Qt window of the same size that
// quits as soon as it is active.
#include <QApplication>
#include <QEvent>
#include <QWidget>

class BareWindow : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate) QApplication::quit();
        return QWidget::event(event);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    return app.exec();
}
