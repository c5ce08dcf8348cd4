// The program's start-up up to the first paint of its main window, or (with
// "empty") an empty QMainWindow's: prints "painted" at the first paint and
// ends. Run by bench_startup. The program's start is the program's own
// (RunProgram, what main() runs), so the two cannot drift apart.
#include "tools/ProgramStart.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>
#include <cstring>

namespace {

// Prints once at the first paint of the watched window and quits.
class TFirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::puts("painted");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool empty = argc > 1 && std::strcmp(argv[1], "empty") == 0;
    TFirstPaint watcher;
    if (empty) {
        QApplication application(argc, argv);
        QMainWindow window;
        window.resize(1207, 622);
        window.installEventFilter(&watcher);
        window.show();
        return application.exec();
    }
    return RunProgram(argc, argv, [&watcher](QWidget &mainWindow) { mainWindow.installEventFilter(&watcher); });
}
