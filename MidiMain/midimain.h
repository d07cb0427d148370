// The keyboard window: 37 key panels, the control strip above them, and the
// MIDI operations the handlers play through.
#pragma once

#include <keyboard/keycodes.h>
#include <keyboard/keycodes.h>
#include <mmsystem/mmsystem.h>
#include "midiinput.h"

#include <vcl/accessibility.h>
#include <vcl/button.h>
#include <vcl/checkbox.h>
#include <vcl/form.h>
#include <vcl/image.h>
#include <vcl/label.h>
#include <vcl/listbox.h>
#include <vcl/panel.h>
#include <vcl/popupmenu.h>
#include <vcl/radiobutton.h>
#include <vcl/radiogroup.h>
#include <vcl/shape.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>

class SettingsFile;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;

/// The keyboard: 37 key panels, p1 playing note 48 (C3) at the middle octave;
/// the octave buttons shift it by an octave either way, so it reaches 36 to
/// 96, and "Stop All Notes" turns off every note from 0 up to its top.
inline constexpr int kKeyCount = 37;
inline constexpr int kLowestNote = 48;
inline constexpr int kOctave = 12;
inline constexpr int kHighestNote = kLowestNote + kKeyCount - 1 + kOctave;

// State that outlives a handler; one window per process.
extern HMIDIOUT MidiOutHandle; ///< the open output port, null until opened
extern int OctaveOffset;       ///< -12, 0 or +12 semitones
extern int LastKeyDown;        ///< code of the last key pressed, 0 after any release
extern BYTE LastStatus;        ///< status byte the port last took whole
extern UINT MidiOutDevice;     ///< the output opened: device 0 unless the user chose one
extern BYTE NoteVelocity;      ///< where the window's velocity starts: 127 unless the user chose one
extern bool VelocityByPosition; ///< a pointed press's velocity follows where it lands on the key
extern BYTE MidiChannel;       ///< of every message, 0 to 15: 0 (channel 1) unless chosen
extern bool HoldAsPedal;       ///< "Hold Notes" and the space bar work a sustain pedal (controller 64)

// Beyond the classic window: the menu's choices and the settings that keep them.
extern SettingsFile* keptSettings; ///< the settings kept between runs; null: nothing is kept
extern std::string midiOutName;    ///< the name of the output opened, as the device list gives it
extern int synthBufferFrames;      ///< the built-in synth's buffer as it was told: 0 for its own choice
extern std::string keyMapName;     ///< the key map in use: "classic", "full" or a file's path

/// What the keys show: nothing (as always by default), note names on the
/// C keys or on every key, or the computer key that plays each one.
enum class KeyLabels { None, CNames, AllNames, ComputerKeys };

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    TPanel *p1, *p2, *p3, *p4, *p5, *p6, *p7, *p8, *p9, *p10, *p11, *p12, *p13, *p14, *p15,
        *p16, *p17, *p18, *p19, *p20, *p21, *p22, *p23, *p24, *p25, *p26, *p27, *p28, *p29,
        *p30, *p31, *p32, *p33, *p34, *p35, *p36, *p37;
    TPanel* PanelTop;
    TPanel* Panel38;
    TPanel* Panel39;
    TShape* Shape1;
    TImage* Image1;
    TListBox* ListBox1;
    TRadioGroup* RadioGroup1;
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TRadioButton* RadioButton3;
    TCheckBox* Hold;
    TButton* ButtonAll;
    /// Beside the classic controls: the velocity, bend or modulation away
    /// from where they rest, shown quietly; hidden while all rest.
    TLabel* ExpressionMark;

    /// The key panels by semitone: keys()[0] is p1.
    const std::array<TPanel*, kKeyCount>& keys() const { return m_keys; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void p13MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void p13MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ListBox1Click(TObject* Sender);
    void RadioButton1Click(TObject* Sender);

    void ButtonAllClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    void Image1Click(TObject* Sender);

    // The menu (formmenu.cpp): a right click outside the keys, the Menu key,
    // Shift+F10. Each choice holds at once and is kept.
    TPopupMenu* PopupMenu1;
    void PopupMenu1Popup(TObject* Sender);
    void chooseOutput(const std::string& name);
    void chooseChannel(int channel);
    void chooseVelocity(int velocity);
    void chooseVelocityByPosition(bool on);
    void chooseBuffer(int frames);
    void chooseLabels(KeyLabels labels);
    void chooseFlats(bool flats);
    void chooseRememberInstrument(bool on);
    void chooseHoldAsPedal(bool pedal);
    void chooseKeyMapByName(const std::string& name);
    KeyLabels keyLabels() const { return m_labels; }
    bool flats() const { return m_flats; }
    bool remembersInstrument() const { return m_rememberInstrument; }

    void OpenMidiOut(HMIDIOUT& Handle);
    void ProgramChange(HMIDIOUT Handle, BYTE Channel, BYTE Program);
    MMRESULT NoteOn(HMIDIOUT Handle, BYTE Channel, BYTE Note, BYTE Velocity);
    MMRESULT NoteOff(HMIDIOUT Handle, BYTE Channel, BYTE Note, BYTE Velocity);
    void ReportMidiError(int Result);

    /// The computer keys of the expression controls (virtual-key codes).
    /// By position, as on a US keyboard: = and Backspace step the velocity,
    /// ` and A the modulation; \ and Enter bend while held.
    static constexpr WORD kVelocitySofter = VK_OEM_PLUS, kVelocityLouder = VK_BACK;
    static constexpr WORD kModulationLess = VK_OEM_3, kModulationMore = 'A';
    static constexpr WORD kBendDown = VK_OEM_5, kBendUp = VK_RETURN;
    /// The pitch bend now, 0 to 16383 (8192 at rest), and the modulation.
    int pitchBend() const { return m_bend; }
    int modulation() const { return m_modulation; }
    // MIDI in (midiinput.cpp), beside the classic handlers.
    /// A message from the input, on the window's thread: lights and thru.
    void midiInData(DWORD word);
    /// Turns off and puts out what came in: the lights, and at the output
    /// what the input made sound.
    void clearIncoming();
    const IncomingNotes& incoming() const { return m_incoming; }

private:
    void createLayout();
    void createKeys();
    TPanel* createKey(int semitone, int left);
    void createStrip();
    void createLogo();
    void createInstrumentList();
    void createOctaveButtons();
    void createHoldAndStopAll();
    void nameKeys();
    void createMenu();
    void restoreKeptChoices();
    void keepInstrumentAndOctave();
    void labelKeys();
    void fillMenu();
    bool switchOutput(const std::string& name);
    MMRESULT sendNote(HMIDIOUT Handle, BYTE status, BYTE Note, BYTE Velocity);

    // Expression, beside the classic handlers (expression.cpp).
    /// The mark, and the wiring of the drags, the wheel, the Hold box and
    /// the keys the window keeps.
    void createExpression();
    bool expressionKeyDown(WORD key);
    bool expressionKeyUp(WORD key);
    void holdClicked();
    void keyPressedAt(TPanel* key, int y);
    void keyDragged(TPanel* key, int y);
    void keyLetGo(TPanel* key);
    void keysWheeled(int notches);
    void sendPedal(bool down);
    void sendBend(int value);
    void sendModulation(int value);
    /// Puts the pedal, the bend and the modulation back to rest, before a
    /// stop-all's note-offs.
    void restoreExpression();
    void showExpression();
    int m_bend = 8192;
    int m_modulation = 0;
    BYTE m_velocity = 127; // of the computer keys and plain presses: NoteVelocity, stepped from there
    TPanel* m_bendingKey = nullptr; // whose drag or computer key bends now
    std::array<int, kKeyCount> m_pressedAt{}; // where each key's latest press landed
    void openMidiIn();
    void closeMidiIn();
    bool sendThru(DWORD word);
    void showIncoming();
    HMIDIIN m_midiIn = nullptr;
    bool m_midiInClosed = false;
    IncomingNotes m_incoming;
    /// Whether a note was refused for a SoundFont that would not load, and
    /// said so: once is enough.
    bool SoundFontFailureSaid = false;

    std::array<TPanel*, kKeyCount> m_keys{};
    KeyLabels m_labels = KeyLabels::None;
    bool m_flats = false;
    bool m_rememberInstrument = false;
    // The notes each panel's presses sounded, oldest first, so that a
    // release turns off what its press turned on even after an octave change.
    std::array<std::deque<BYTE>, kKeyCount> m_pressedNotes;
};

extern TForm1* Form1;
