// What Qt takes for a double click where the program runs: prints the
// interval (ms) within which a second press near the first is one, and how
// near (in the display's pixels, as xdotool moves the pointer), as the
// toolkit has them in this environment (its platform, theme and display).
//   click_hints        -> e.g. "400 5"
#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int distance = int(std::ceil(hints->mouseDoubleClickDistance() * app.devicePixelRatio()));
    std::printf("%d %d\n", hints->mouseDoubleClickInterval(), distance);
    return 0;
}
