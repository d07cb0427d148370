// A real keyboard window on Qt's offscreen platform, playing into the
// recording device, with message boxes caught instead of shown.
#pragma once

#include "midimain.h"

#include <support/recordingdevice.h>
#include <vcl/messagedialog.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QtTest>

#include <memory>
#include <vector>

// Qt's offscreen platform where none is asked for (QT_QPA_PLATFORM), so that
// a window test runs as it is, on no display: set before QTEST_MAIN makes
// the application.
static const bool offscreenUnlessAsked = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    Qt::TextFormat format;
    QMessageBox::StandardButtons buttons;
};

class FormFixture {
public:
    std::shared_ptr<MidiRecorder> recorder = std::make_shared<MidiRecorder>();
    std::vector<ShownBox> boxes;
    std::unique_ptr<TForm1> form;

    enum class Device { Recording, FailingOpen, None };

    explicit FormFixture(Device device = Device::Recording, std::string openDetail = {})
    {
        if (device == Device::None)
            installNoDevices();
        else
            installRecordingDevice(recorder);
        if (device == Device::FailingOpen)
            recorder->failOpen(MIDIERR_OPENFAILED, std::move(openDetail));
        setMessageDialogObserver([this](QMessageBox& box) {
            boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.textFormat(),
                             box.standardButtons()});
            return true;
        });
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the window did not become active");
    }

    ~FormFixture()
    {
        form.reset();
        setMessageDialogObserver({});
        restoreSystemDevices();
    }

    QWindow* window() const { return form->windowHandle(); }

    QPoint centreOf(QWidget* w) const { return w->mapTo(form.get(), w->rect().center()); }

    void press(QWidget* w, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(window(), b, {}, centreOf(w));
    }
    void release(QWidget* w, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), b, {}, centreOf(w));
    }
    void releaseAt(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), b, {}, p);
    }
    void click(QWidget* w) { QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(w)); }

    /// A key event as the platform delivers it, to the control with the focus.
    void key(QEvent::Type type, int qtKey, bool autoRepeat = false)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != form.get())
            target = form.get();
        // Printable keys carry their text, as real key events do.
        const QString text = qtKey >= 0x20 && qtKey <= 0x7E ? QString(QChar(qtKey)).toLower() : QString();
        QKeyEvent event(type, qtKey, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    void keyDown(int qtKey, bool autoRepeat = false) { key(QEvent::KeyPress, qtKey, autoRepeat); }
    void keyUp(int qtKey, bool autoRepeat = false) { key(QEvent::KeyRelease, qtKey, autoRepeat); }

    /// Complete messages recorded since `from`, as (status, data1, data2).
    std::vector<std::array<int, 3>> messages(std::size_t from = 0) const
    {
        std::vector<std::array<int, 3>> out;
        for (std::size_t i = from; i < recorder->entries.size(); ++i) {
            const MidiMessage& m = recorder->entries[i].message;
            out.push_back({m.bytes[0], m.bytes[1], m.bytes[2]});
        }
        return out;
    }

    /// Notes turned on (note-ons) since `from`.
    std::vector<int> notesOn(std::size_t from = 0) const
    {
        std::vector<int> out;
        for (const auto& m : messages(from))
            if ((m[0] & 0xF0) == 0x90) out.push_back(m[1]);
        return out;
    }
    std::vector<int> notesOff(std::size_t from = 0) const
    {
        std::vector<int> out;
        for (const auto& m : messages(from))
            if ((m[0] & 0xF0) == 0x80) out.push_back(m[1]);
        return out;
    }
    std::size_t sent() const { return recorder->entries.size(); }
};

/// Whether `panel` shows the look of a key at rest.
inline bool atRest(const TPanel* panel)
{
    return panel->bevelOuter() == (panel->color() == clBlack ? bvLowered : bvRaised);
}

/// The words of a stop-all: 97 note-offs for notes 0 to 96, velocity 127,
/// the first whole unless `continued`.
inline std::vector<std::uint32_t> stopAllWords(bool continued = false)
{
    std::vector<std::uint32_t> words;
    for (std::uint32_t note = 0; note <= 96; ++note) {
        const std::uint32_t data = note | (127u << 8);
        words.push_back(note == 0 && !continued ? (0x80u | (data << 8)) : data);
    }
    return words;
}
