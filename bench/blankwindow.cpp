// The baseline for start-up, memory and idle figures: a bare Qt window of the
// same size and place, painted blue, doing nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Blank"));
    window.setFixedSize(545, 181);
    window.move(209, 113);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, Qt::blue);
    window.setPalette(p);
    window.setAutoFillBackground(true);
    window.show();
    return QApplication::exec();
}
