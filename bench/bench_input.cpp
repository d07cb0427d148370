// Input to MIDI out, on the real window with the recording device: from a
// press entering Qt's event handling to the device receiving the message.
// Baseline: a bare Qt widget whose press handler calls the device directly.
// Also the time of "Stop All Notes" (97 note-offs) to the recording device.
#include "midimain.h"
#include "stats.h"

#include <support/recordingdevice.h>
#include <vcl/messagedialog.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {
using Clock = std::chrono::steady_clock;

class BareWidget : public QWidget {
public:
    explicit BareWidget(MidiDevice& device, QWidget* parent = nullptr) : QWidget(parent), m_device(device)
    {
        resize(100, 100);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_device.send(MidiMessage{{0x90, 60, 127}, 3}); }
    void mouseReleaseEvent(QMouseEvent*) override { m_device.send(MidiMessage{{0x80, 60, 127}, 3}); }
    void keyPressEvent(QKeyEvent*) override { m_device.send(MidiMessage{{0x90, 60, 127}, 3}); }
    void keyReleaseEvent(QKeyEvent*) override { m_device.send(MidiMessage{{0x80, 60, 127}, 3}); }

private:
    MidiDevice& m_device;
};

// Times `presses` press/release pairs made by `act`, from the call to the
// message the press sent.
template <class Act>
std::vector<double> measure(MidiRecorder& recorder, int presses, Act act)
{
    std::vector<double> out;
    out.reserve(std::size_t(presses));
    for (int i = 0; i < presses; ++i) {
        recorder.clear();
        const Clock::time_point t0 = Clock::now();
        act(true);
        if (recorder.entries.empty()) continue;
        out.push_back(microseconds(recorder.entries.front().time - t0));
        act(false);
    }
    return out;
}

// A figure taken before a window is shown or active would measure nothing.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_input: %s\n", what);
        std::exit(1);
    }
}

void row(const char* what, const std::vector<double>& ours, const std::vector<double>& bare,
         const std::vector<double>& bareChild)
{
    std::printf("| %s | %zu | %.2f µs | %.2f µs | %.2f µs | %.2f | %.2f µs | %.2f |\n", what,
                ours.size(), median(ours), percentile(ours, 99), median(bare),
                median(ours) / median(bare), median(bareChild), median(ours) / median(bareChild));
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kPresses = argc > 1 ? std::atoi(argv[1]) : 10000;
    auto recorder = std::make_shared<MidiRecorder>();
    installRecordingDevice(recorder);
    setMessageDialogObserver([](QMessageBox&) { return true; });

    TForm1 form;
    form.show();
    require(QTest::qWaitForWindowExposed(&form), "form: not shown");
    QWindow* window = form.windowHandle();
    const QPoint keyCentre = form.p13->mapTo(&form, form.p13->rect().center());

    std::unique_ptr<MidiDevice> device = makeRecordingDevice(recorder);
    std::string detail;
    device->open(detail);
    BareWidget bare(*device);
    bare.show();
    require(QTest::qWaitForWindowExposed(&bare), "bare: not shown");
    QWindow* bareWindow = bare.windowHandle();

    // The same bare handler on a child placed like p13 in a window with as
    // many siblings as the keyboard has: what Qt's delivery into a widget
    // tree costs by itself.
    QWidget tree;
    tree.resize(545, 181);
    for (int i = 0; i < 40; ++i)
        (new QWidget(&tree))->setGeometry(8 + 13 * i, 66, 25, 113);
    auto* target = new BareWidget(*device, &tree);
    target->setGeometry(176, 66, 25, 113);
    tree.show();
    require(QTest::qWaitForWindowExposed(&tree), "tree: not shown");
    QWindow* treeWindow = tree.windowHandle();
    const QPoint targetCentre(188, 122);

    for (int warm = 0; warm < 2; ++warm) { // the first pass warms caches; the second counts
        const auto mouse = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::mousePress(window, Qt::LeftButton, {}, keyCentre);
            else QTest::mouseRelease(window, Qt::LeftButton, {}, keyCentre);
        });
        const auto bareMouse = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::mousePress(bareWindow, Qt::LeftButton, {}, QPoint(50, 50));
            else QTest::mouseRelease(bareWindow, Qt::LeftButton, {}, QPoint(50, 50));
        });
        const auto treeMouse = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::mousePress(treeWindow, Qt::LeftButton, {}, targetCentre);
            else QTest::mouseRelease(treeWindow, Qt::LeftButton, {}, targetCentre);
        });
        tree.activateWindow();
        require(QTest::qWaitForWindowActive(&tree), "tree: not active");
        target->setFocus();
        const auto treeKeys = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::keyPress(treeWindow, Qt::Key_I);
            else QTest::keyRelease(treeWindow, Qt::Key_I);
        });
        form.activateWindow();
        require(QTest::qWaitForWindowActive(&form), "form: not active");
        const auto keys = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::keyPress(window, Qt::Key_I);
            else QTest::keyRelease(window, Qt::Key_I);
        });
        bare.activateWindow();
        require(QTest::qWaitForWindowActive(&bare), "bare: not active");
        const auto bareKeys = measure(*recorder, kPresses, [&](bool down) {
            if (down) QTest::keyPress(bareWindow, Qt::Key_I);
            else QTest::keyRelease(bareWindow, Qt::Key_I);
        });
        if (warm == 0) continue;
        // Our own code on that path, called without Qt: press handler to device.
        std::vector<double> handler;
        for (int i = 0; i < kPresses; ++i) {
            recorder->clear();
            const Clock::time_point t0 = Clock::now();
            form.p13MouseDown(form.p13, mbLeft, 0, 0, 0);
            handler.push_back(microseconds(recorder->entries.front().time - t0));
            form.p13MouseUp(form.p13, mbLeft, 0, 0, 0);
        }
        std::printf("| input to MIDI out | presses | median | p99 | bare top-level widget | ratio | "
                    "bare child among 40 | ratio |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        row("mouse press on p13", mouse, bareMouse, treeMouse);
        row("key press I (list focused)", keys, bareKeys, treeKeys);
        std::printf("\nThe form's own press handler through the MIDI-out layer to the device, "
                    "called directly: median %.2f µs.\n", median(handler));
    }

    std::vector<double> stopAll;
    for (int i = 0; i < 1000; ++i) {
        recorder->clear();
        const Clock::time_point t0 = Clock::now();
        form.ButtonAll->click();
        stopAll.push_back(microseconds(recorder->entries.back().time - t0));
    }
    std::printf("\n| Stop All Notes, 97 note-offs | runs | median | p99 |\n|---|---|---|---|\n");
    std::printf("| recording device | %zu | %.1f µs | %.1f µs |\n", stopAll.size(), median(stopAll),
                percentile(stopAll, 99));
    return 0;
}
