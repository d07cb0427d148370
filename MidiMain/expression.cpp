// Expression beside the classic window: "Hold Notes" as a sustain pedal,
// pitch bend by a vertical drag on a held key, modulation by the mouse wheel
// over the keys, velocity steps, each with computer keys of its own. The
// classic handlers call in here; everything is put back to rest before a
// stop-all's note-offs, as at an instrument change and the end.
#include "keytable.h"
#include "midimain.h"

#include <algorithm>
#include <string>

bool HoldAsPedal = false;

namespace {

constexpr int kBendCentre = 8192, kBendTop = 16383;
// A drag this far (pixels) bends all the way; the first few pixels bend
// nothing, so that a click that wavers plays as it always has.
constexpr int kBendSpan = 64, kDeadZone = 4;
constexpr int kModulationStep = 8, kModulationKeyStep = 16, kVelocityStep = 16;

int clamped(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace

void TForm1::createExpression()
{
    ExpressionMark = new TLabel(PanelTop);
    setControlName(ExpressionMark, "ExpressionMark");
    // Under "Hold Notes" and the octave frame, clear of both.
    ExpressionMark->setGeometry(192, 51, 178, 11);
    ExpressionMark->setFont(classicFont("Arial", -9));
    ExpressionMark->setFontColor(clWhite);
    m_velocity = NoteVelocity;
    showExpression();
    Hold->onClick = [this](TObject*) { holdClicked(); };
    // A key that plays a note here but not in the classic map (a digit of
    // the full map) is no search in the instrument list.
    keepsKey = [](WORD key) { return panelForKey(key) != 0 && !isClassicKey(key); };
    for (TPanel* key : m_keys) {
        key->onMouseMove = [this](TObject* s, TMouseButton, TShiftState, int, int y) {
            keyDragged(static_cast<TPanel*>(s), y);
        };
        key->onMouseWheel = [this](TObject*, int notches) { keysWheeled(notches); };
    }
}

void TForm1::showExpression()
{
    // Shown only what is away from where it started; a screen reader hears
    // all three whenever it asks.
    std::string shown;
    const auto add = [&shown](const std::string& brief) { shown += (shown.empty() ? "" : "  ") + brief; };
    const int percent = (m_bend - kBendCentre) * 100 / (m_bend > kBendCentre ? kBendTop - kBendCentre : kBendCentre);
    if (m_velocity != NoteVelocity)
        add("vel " + std::to_string(m_velocity));
    if (m_bend != kBendCentre)
        add(std::string("bend ") + (percent > 0 ? "+" : "") + std::to_string(percent) + "%");
    if (m_modulation != 0)
        add("mod " + std::to_string(m_modulation));
    const std::string bend = m_bend == kBendCentre ? "pitch bend at centre"
                             : "pitch bend " + std::string(percent > 0 ? "up " : "down ")
                                   + std::to_string(percent < 0 ? -percent : percent) + " percent";
    ExpressionMark->setCaption(shown, "Velocity " + std::to_string(m_velocity) + ", " + bend + ", modulation "
                                          + std::to_string(m_modulation));
    ExpressionMark->setVisible(!shown.empty());
}

// --- Sending ---------------------------------------------------------------

void TForm1::sendPedal(bool down)
{
    sendNote(MidiOutHandle, 0xB0 | (MidiChannel & 0x0F), 64, down ? 127 : 0);
}

void TForm1::sendBend(int value)
{
    value = clamped(value, 0, kBendTop);
    if (value == m_bend)
        return;
    m_bend = value;
    sendNote(MidiOutHandle, 0xE0 | (MidiChannel & 0x0F), BYTE(value & 0x7F), BYTE(value >> 7));
    showExpression();
}

void TForm1::sendModulation(int value)
{
    value = clamped(value, 0, 127);
    if (value == m_modulation)
        return;
    m_modulation = value;
    sendNote(MidiOutHandle, 0xB0 | (MidiChannel & 0x0F), 1, BYTE(value));
    showExpression();
}

void TForm1::restoreExpression()
{
    // The pedal goes up first whenever it works one, whatever the box says:
    // a synth that missed the last pedal-up lets go of its notes here.
    if (HoldAsPedal) {
        Hold->setChecked(false);
        sendPedal(false);
    }
    m_bendingKey = nullptr;
    sendBend(kBendCentre);
    sendModulation(0);
}

// --- Hold as a pedal -------------------------------------------------------

void TForm1::holdClicked()
{
    if (HoldAsPedal)
        sendPedal(Hold->isChecked());
}

// --- Bend by a drag, modulation by the wheel -------------------------------

void TForm1::keyPressedAt(TPanel* key, int y)
{
    m_pressedAt[std::size_t(key->tag() - kLowestNote)] = y;
}

void TForm1::keyDragged(TPanel* key, int y)
{
    if (m_bendingKey && m_bendingKey != key)
        return; // another key bends; one bend per channel
    const int up = m_pressedAt[std::size_t(key->tag() - kLowestNote)] - y;
    const int beyond = up > kDeadZone ? up - kDeadZone : up < -kDeadZone ? up + kDeadZone : 0;
    if (beyond == 0 && !m_bendingKey)
        return;
    m_bendingKey = key;
    sendBend(kBendCentre + beyond * kBendCentre / kBendSpan);
}

void TForm1::keyLetGo(TPanel* key)
{
    // The bend springs back with the key that made it.
    if (key == m_bendingKey) {
        m_bendingKey = nullptr;
        sendBend(kBendCentre);
    }
}

void TForm1::keysWheeled(int notches)
{
    sendModulation(m_modulation + notches * kModulationStep);
}

// --- Computer keys ---------------------------------------------------------

bool TForm1::expressionKeyDown(WORD key)
{
    switch (key) {
    case kVelocitySofter:
    case kVelocityLouder: {
        const int step = key == kVelocityLouder ? kVelocityStep : -kVelocityStep;
        m_velocity = BYTE(clamped(m_velocity + step, 1, 127));
        showExpression();
        return true;
    }
    case kModulationLess:
        sendModulation(m_modulation - kModulationKeyStep);
        return true;
    case kModulationMore:
        sendModulation(m_modulation + kModulationKeyStep);
        return true;
    case kBendDown:
    case kBendUp:
        m_bendingKey = nullptr;
        sendBend(key == kBendUp ? kBendTop : 0);
        return true;
    default:
        return false;
    }
}

bool TForm1::expressionKeyUp(WORD key)
{
    if (key != kBendDown && key != kBendUp)
        return false;
    // Back to centre unless the other bend key is still down (it bends on).
    const WORD other = key == kBendUp ? kBendDown : kBendUp;
    const auto& down = keysDown();
    if (std::find(down.begin(), down.end(), other) != down.end())
        sendBend(other == kBendUp ? kBendTop : 0);
    else if (!m_bendingKey)
        sendBend(kBendCentre);
    return true;
}
