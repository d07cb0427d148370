// The window's menu and the settings that keep its choices: a right click
// outside the keys, the Menu key or Shift+F10 opens it. Nothing here changes
// how the classic window plays until something is chosen.
#include "midimain.h"
#include "keytable.h"

#include <keyboard/keycaps.h>
#include <language/language.h>
#include <settings/settingsfile.h>
#include <vcl/messagedialog.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

SettingsFile* keptSettings = nullptr;
std::string midiOutName;
int synthBufferFrames = 0;
std::string keyMapName = "classic";

namespace {

constexpr int kVelocities[] = {127, 112, 96, 80, 64, 48, 32, 16};

// The radio groups of a menu that has more than one (the input's channel
// is its second group).
enum { kNameGroup, kAccidentalGroup };

const char* const kLabelKeys[] = {"none", "c", "all", "keys"};

bool isC(int note)
{
    return note % 12 == 0;
}

// A key's note name as printed on it: C4 is middle C (note 60); the other
// notes without their octave, so that they fit the black keys.
std::string printedName(int note, bool flats)
{
    static const char* const sharps[12] = {"C", "C\u266F", "D", "D\u266F", "E", "F",
                                           "F\u266F", "G", "G\u266F", "A", "A\u266F", "B"};
    static const char* const flatNames[12] = {"C", "D\u266D", "D", "E\u266D", "E", "F",
                                              "G\u266D", "G", "A\u266D", "A", "B\u266D", "B"};
    // Indexed each on its own: GCC 12 with -fsanitize=undefined took the
    // first entry's text for any entry of (flats ? flatNames : sharps)[i].
    const std::string name = flats ? flatNames[note % 12] : sharps[note % 12];
    return isC(note) ? name + std::to_string(note / 12 - 1) : name;
}

// A chooser for midiOutChooseDevice and midiInChooseDevice: the device
// listed by exactly `name`, -1 when it is gone.
auto listedAs(const std::string& name)
{
    return [&name](const std::vector<std::string>& names) {
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    };
}

// A name another program chose, shown as it is: an & in it marks no key.
std::string literal(const std::string& name)
{
    std::string out;
    for (const char c : name)
        out += c == '&' ? std::string("&&") : std::string(1, c);
    return out;
}

void keep(const char* key, const std::string& value)
{
    if (keptSettings)
        keptSettings->setValue(key, value);
}

void keep(const char* key, int value)
{
    keep(key, std::to_string(value));
}

} // namespace

void TForm1::createMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    setControlName(PopupMenu1, "PopupMenu1");
    PopupMenu1->onPopup = [this](TObject* s) { PopupMenu1Popup(s); };
    setPopupMenu(PopupMenu1);
    // The computer keys' letters follow a layout switched while away.
    onActivate = [this](TObject*) {
        if (m_labels == KeyLabels::ComputerKeys)
            labelKeys();
    };
    if (keptSettings) {
        const std::string name = keptSettings->value("labels").value_or("none");
        for (int i = 0; i < 4; ++i)
            if (name == kLabelKeys[i])
                m_labels = static_cast<KeyLabels>(i);
        m_flats = keptSettings->value("accidentals") == "flats";
        m_rememberInstrument = keptSettings->flag("rememberInstrument", false);
    }
    labelKeys();
}

void TForm1::restoreKeptChoices()
{
    if (!keptSettings || !m_rememberInstrument)
        return;
    const int octave = keptSettings->number("octave", -1, 1, 0);
    TRadioButton* radios[] = {RadioButton1, RadioButton2, RadioButton3};
    radios[octave + 1]->setChecked(true);
    RadioButton1Click(radios[octave + 1]);
    const int program = keptSettings->number("instrument", 0, 127, 0);
    ListBox1->setItemIndex(program);
    ProgramChange(MidiOutHandle, MidiChannel, static_cast<BYTE>(program));
}

void TForm1::keepInstrumentAndOctave()
{
    if (!m_rememberInstrument)
        return;
    keep("instrument", ListBox1->itemIndex());
    keep("octave", OctaveOffset / kOctave);
}

void TForm1::PopupMenu1Popup(TObject*)
{
    // The keys are let go of already (the menu takes the keyboard); notes
    // that Hold keeps would sound on with nothing to stop them meanwhile.
    if (Hold->isChecked())
        ButtonAll->click();
    fillMenu();
}

void TForm1::fillMenu()
{
    TPopupMenu* menu = PopupMenu1;
    menu->clearItems();

    TPopupMenu* outputs = menu->addSubmenu(translate("Menu", "&Output"));
    const std::vector<std::string> names = midiOutDeviceNames();
    for (const std::string& name : names)
        outputs->addRadioItem(kNameGroup, literal(name), name == midiOutName, [this, name] { chooseOutput(name); });
    if (names.empty())
        outputs->addItem(translate("Menu", "No output"), {}, false);

    // MIDI in: where it comes from (a live list), whether it plays, and on
    // which channel. Its letter is N, not I: I is middle C's key, which a
    // hand on the keys types into the open menu expecting no effect.
    TPopupMenu* input = menu->addSubmenu(translate("Menu", "I&nput"));
    input->addRadioItem(kNameGroup, translate("Menu", "&Every controller"), MidiInDevice == MIDI_IN_CONTROLLERS,
                        [this] { chooseInput(MIDI_IN_CONTROLLERS); });
    for (const std::string& name : midiInDeviceNames())
        input->addRadioItem(kNameGroup, literal(name), MidiInDevice < MIDI_IN_NONE && name == midiInName,
                            [this, name] { chooseInput(0, name); });
    input->addRadioItem(kNameGroup, translate("Menu", "N&o input"), MidiInDevice == MIDI_IN_NONE,
                        [this] { chooseInput(MIDI_IN_NONE); });
    input->addSeparatorLine();
    input->addCheckItem(translate("Menu", "&Thru: play what comes in"), MidiInThru, [this](bool on) { chooseThru(on); });
    input->addSeparatorLine();
    input->addRadioItem(kAccidentalGroup, translate("Menu", "&Moved to Tonmira's channel"), !MidiInKeepChannel,
                        [this] { chooseKeepInputChannel(false); });
    input->addRadioItem(kAccidentalGroup, translate("Menu", "&Kept on the controller's channels"), MidiInKeepChannel,
                        [this] { chooseKeepInputChannel(true); });

    TPopupMenu* channels = menu->addSubmenu(translate("Menu", "&Channel"));
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string caption = channel == 10 ? std::to_string(channel) + " " + translate("Menu", "(drums)") : std::to_string(channel);
        channels->addRadioItem(kNameGroup, caption, MidiChannel + 1 == channel, [this, channel] { chooseChannel(channel); });
    }

    TPopupMenu* velocities = menu->addSubmenu(translate("Menu", "&Velocity"));
    std::vector<int> offered(std::begin(kVelocities), std::end(kVelocities));
    if (std::find(offered.begin(), offered.end(), NoteVelocity) == offered.end())
        offered.insert(std::upper_bound(offered.begin(), offered.end(), int(NoteVelocity), std::greater<>()),
                       int(NoteVelocity));
    for (const int velocity : offered)
        velocities->addRadioItem(kNameGroup, std::to_string(velocity), NoteVelocity == velocity,
                                 [this, velocity] { chooseVelocity(velocity); });
    velocities->addSeparatorLine();
    velocities->addCheckItem(translate("Menu", "By &position on the key"), VelocityByPosition,
                             [this](bool on) { chooseVelocityByPosition(on); });

    TPopupMenu* buffers = menu->addSubmenu(translate("Menu", "&Buffer of the built-in synthesizer"));
    buffers->addRadioItem(kNameGroup, translate("Menu", "&Automatic"), synthBufferFrames == 0, [this] { chooseBuffer(0); });
    for (const int frames : kSynthBufferChoices) {
        char ms[16];
        std::snprintf(ms, sizeof ms, "%.1f", frames / 48.0);
        std::string caption = translate("Menu", "%1 frames (%2 ms)");
        for (const auto& [mark, value] : {std::pair<const char*, std::string>{"%1", std::to_string(frames)}, {"%2", ms}})
            if (const std::size_t at = caption.find(mark); at != std::string::npos)
                caption.replace(at, 2, value);
        buffers->addRadioItem(kNameGroup, caption, synthBufferFrames == frames, [this, frames] { chooseBuffer(frames); });
    }

    TPopupMenu* labels = menu->addSubmenu(translate("Menu", "&Labels on the keys"));
    const char* const labelCaptions[] = {QT_TRANSLATE_NOOP("Menu", "&None"), QT_TRANSLATE_NOOP("Menu", "&C keys' note names"),
                                         QT_TRANSLATE_NOOP("Menu", "&All note names"), QT_TRANSLATE_NOOP("Menu", "Computer &keys")};
    for (int i = 0; i < 4; ++i)
        labels->addRadioItem(kNameGroup, translate("Menu", labelCaptions[i]), int(m_labels) == i,
                             [this, i] { chooseLabels(static_cast<KeyLabels>(i)); });
    labels->addSeparatorLine();
    labels->addRadioItem(kAccidentalGroup, translate("Menu", "&Sharps (C\u266F)"), !m_flats, [this] { chooseFlats(false); });
    labels->addRadioItem(kAccidentalGroup, translate("Menu", "&Flats (D\u266D)"), m_flats, [this] { chooseFlats(true); });

    TPopupMenu* hold = menu->addSubmenu(translate("Menu", "&Hold Notes"));
    hold->addRadioItem(kNameGroup, translate("Menu", "&Classic: note-offs held back until let go"), !HoldAsPedal,
                       [this] { chooseHoldAsPedal(false); });
    hold->addRadioItem(kNameGroup, translate("Menu", "Sustain &pedal (controller 64)"), HoldAsPedal,
                       [this] { chooseHoldAsPedal(true); });

    TPopupMenu* keyMaps = menu->addSubmenu(translate("Menu", "&Key map"));
    keyMaps->addRadioItem(kNameGroup, translate("Menu", "&Classic: 25 keys"), keyMapName == "classic",
                          [this] { chooseKeyMapByName("classic"); });
    keyMaps->addRadioItem(kNameGroup, translate("Menu", "&Full: all 37 keys"), keyMapName == "full",
                          [this] { chooseKeyMapByName("full"); });
    // A map from a file is the command line's alone.
    if (keyMapName != "classic" && keyMapName != "full")
        keyMaps->addRadioItem(kNameGroup, literal(keyMapName), true, {});

    menu->addSeparatorLine();
    menu->addCheckItem(translate("Menu", "&Remember instrument and octave"), m_rememberInstrument,
                       [this](bool on) { chooseRememberInstrument(on); });
}

// --- The choices -------------------------------------------------------------

void TForm1::chooseOutput(const std::string& name)
{
    if (name == midiOutName && MidiOutHandle)
        return;
    if (switchOutput(name))
        keep("output", name);
}

bool TForm1::switchOutput(const std::string& name)
{
    // The device as it is listed now, held until it opens.
    const int found = midiOutChooseDevice(listedAs(name));
    if (found < 0) {
        MessageDlg(translate("Messages", "That MIDI output is no longer there:") + "\n" + name, mtError, mbOK);
        return false;
    }
    // Nothing is left sounding on the output let go of.
    if (MidiOutHandle)
        ButtonAll->click();
    midiOutClose(MidiOutHandle);
    MidiOutHandle = nullptr;
    LastStatus = 0;
    MidiOutDevice = static_cast<UINT>(found);
    midiOutName = name;
    OpenMidiOut(MidiOutHandle);
    // The new synth plays the instrument the list shows.
    if (MidiOutHandle && ListBox1->itemIndex() > 0)
        ProgramChange(MidiOutHandle, MidiChannel, static_cast<BYTE>(ListBox1->itemIndex()));
    return true;
}

void TForm1::chooseInput(UINT device, const std::string& name)
{
    if (device < MIDI_IN_NONE) {
        // The port as it is listed now, held until it opens.
        const int found = midiInChooseDevice(listedAs(name));
        if (found < 0) {
            MessageDlg(translate("Messages", "That MIDI input is no longer there:") + "\n" + name, mtError, mbOK);
            return;
        }
        device = static_cast<UINT>(found);
    }
    MidiInDevice = device;
    midiInName = device < MIDI_IN_NONE ? name : std::string();
    reopenMidiIn();
    keep("input", device == MIDI_IN_CONTROLLERS ? std::string("controllers")
                  : device == MIDI_IN_NONE      ? std::string("none")
                                                : name);
}

void TForm1::chooseThru(bool on)
{
    // What the input made sound stops with its thru.
    if (!on)
        clearIncoming();
    MidiInThru = on;
    keep("thru", on ? "true" : "false");
}

void TForm1::chooseKeepInputChannel(bool keepChannel)
{
    // Its notes turned off on the channels they sound on.
    if (keepChannel != MidiInKeepChannel)
        clearIncoming();
    MidiInKeepChannel = keepChannel;
    keep("inputChannel", keepChannel ? "keep" : "move");
}

void TForm1::chooseChannel(int channel)
{
    const BYTE chosen = static_cast<BYTE>(channel - 1);
    if (chosen != MidiChannel) {
        ButtonAll->click(); // on the channel that played them
        MidiChannel = chosen;
        if (ListBox1->itemIndex() > 0)
            ProgramChange(MidiOutHandle, MidiChannel, static_cast<BYTE>(ListBox1->itemIndex()));
    }
    keep("channel", channel);
}

void TForm1::chooseVelocity(int velocity)
{
    NoteVelocity = static_cast<BYTE>(velocity);
    keep("velocity", velocity);
}

void TForm1::chooseVelocityByPosition(bool on)
{
    VelocityByPosition = on;
    keep("velocityByPosition", on ? "true" : "false");
}

void TForm1::chooseBuffer(int frames)
{
    synthBufferFrames = frames;
    keep("buffer", frames);
    midiOutSetSynthBuffer(static_cast<UINT>(frames));
    // The built-in synthesizer takes its buffer when it opens: opened again
    // if it is the one playing.
    const std::vector<std::string> names = midiOutDeviceNames();
    if (!names.empty() && names.back() == midiOutName && MidiOutHandle) {
        const std::string name = midiOutName;
        midiOutName.clear();
        switchOutput(name);
    }
}

void TForm1::chooseLabels(KeyLabels labels)
{
    m_labels = labels;
    keep("labels", kLabelKeys[int(labels)]);
    labelKeys();
}

void TForm1::chooseFlats(bool flats)
{
    m_flats = flats;
    keep("accidentals", flats ? "flats" : "sharps");
    labelKeys();
}

void TForm1::chooseRememberInstrument(bool on)
{
    m_rememberInstrument = on;
    keep("rememberInstrument", on ? "true" : "false");
    keepInstrumentAndOctave();
}

void TForm1::chooseHoldAsPedal(bool pedal)
{
    if (pedal != HoldAsPedal) {
        // Nothing held or left down by the mode let go of.
        Hold->setChecked(false);
        ButtonAll->click();
        HoldAsPedal = pedal;
    }
    keep("hold", pedal ? "pedal" : "classic");
}

void TForm1::chooseKeyMapByName(const std::string& name)
{
    // The menu took the keyboard: no key is held now.
    if (chooseKeyMap(name).empty())
        keyMapName = name;
    keep("keymap", name);
    labelKeys();
}

void TForm1::labelKeys()
{
    for (int i = 0; i < kKeyCount; ++i) {
        const int note = kLowestNote + i + OctaveOffset;
        std::string caption;
        switch (m_labels) {
        case KeyLabels::None:
            break;
        case KeyLabels::CNames:
            if (isC(note))
                caption = printedName(note, m_flats);
            break;
        case KeyLabels::AllNames:
            caption = printedName(note, m_flats);
            break;
        case KeyLabels::ComputerKeys:
            // The key listed last where two play the same panel: in the
            // classic map the lower row's, under the hand that plays there.
            for (auto it = keyMapInUse().rbegin(); it != keyMapInUse().rend(); ++it)
                if (it->panel == i + 1) {
                    caption = keyCapOf(it->key);
                    break;
                }
            break;
        }
        m_keys[std::size_t(i)]->setCaption(caption);
    }
}
