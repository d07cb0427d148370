#include "midimain.h"
#include "instruments.h"
#include "keytable.h"

#include <hlink/hlink.h>
#include <keyboard/keycodes.h>
#include <language/language.h>
#include <vcl/application.h>
#include <vcl/messagedialog.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

// The maker's address comes from the build (TONMIRA_HOME_PAGE, CMakeLists.txt).
#ifndef TONMIRA_HOME_PAGE
#error "TONMIRA_HOME_PAGE is not defined: the build gives it"
#endif

HMIDIOUT MidiOutHandle = nullptr;
int OctaveOffset = 0;
int LastKeyDown = 0;
BYTE LastStatus = 0;
UINT MidiOutDevice = 0;
BYTE NoteVelocity = 127;
bool VelocityByPosition = false;
BYTE MidiChannel = 0;
TForm1* Form1 = nullptr;

namespace {

const wchar_t kHomePage[] = L"" TONMIRA_HOME_PAGE;

bool isBlackKey(int semitone)
{
    switch (semitone % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

// The velocity of a press `y` pixels down a key `height` pixels long: 1 at
// its far (upper) end, 127 at its near end, as on keys struck deeper.
BYTE velocityAt(int y, int height)
{
    if (height < 2)
        return 127;
    const int span = height - 1;
    const int clamped = y < 0 ? 0 : y > span ? span : y;
    return static_cast<BYTE>(1 + (126 * clamped + span / 2) / span);
}

// How long a key sounds when a screen reader presses it, in milliseconds.
constexpr int kPressLength = 300;

// How a screen reader says a note: "C4" is middle C, "C sharp 4" above it.
std::string noteName(int note)
{
    static const char* const names[12] = {
        QT_TRANSLATE_NOOP("Window", "C"), QT_TRANSLATE_NOOP("Window", "C sharp "),
        QT_TRANSLATE_NOOP("Window", "D"), QT_TRANSLATE_NOOP("Window", "D sharp "),
        QT_TRANSLATE_NOOP("Window", "E"), QT_TRANSLATE_NOOP("Window", "F"),
        QT_TRANSLATE_NOOP("Window", "F sharp "), QT_TRANSLATE_NOOP("Window", "G"),
        QT_TRANSLATE_NOOP("Window", "G sharp "), QT_TRANSLATE_NOOP("Window", "A"),
        QT_TRANSLATE_NOOP("Window", "A sharp "), QT_TRANSLATE_NOOP("Window", "B")};
    return translate("Window", names[note % 12]) + std::to_string(note / 12 - 1);
}

// A result's text in the user's language: its first paragraph is the
// layer's own sentence, what follows the detail (a path, the system's words),
// which stays as it was said.
std::string translatedError(const std::string& text)
{
    const std::size_t end = text.find("\n\n");
    return translate("Messages", text.substr(0, end).c_str()) + (end == std::string::npos ? "" : text.substr(end));
}

// --- The layout, in client pixels (a strip control's in PanelTop's) ---------

struct Place {
    const char* name;
    int left, top, width, height;
};

// The key panels by semitone, p1 first.
constexpr TPanel* TForm1::*kKeyNames[kKeyCount] = {
    &TForm1::p1, &TForm1::p2, &TForm1::p3, &TForm1::p4, &TForm1::p5, &TForm1::p6, &TForm1::p7,
    &TForm1::p8, &TForm1::p9, &TForm1::p10, &TForm1::p11, &TForm1::p12, &TForm1::p13, &TForm1::p14,
    &TForm1::p15, &TForm1::p16, &TForm1::p17, &TForm1::p18, &TForm1::p19, &TForm1::p20, &TForm1::p21,
    &TForm1::p22, &TForm1::p23, &TForm1::p24, &TForm1::p25, &TForm1::p26, &TForm1::p27, &TForm1::p28,
    &TForm1::p29, &TForm1::p30, &TForm1::p31, &TForm1::p32, &TForm1::p33, &TForm1::p34, &TForm1::p35,
    &TForm1::p36, &TForm1::p37,
};

// Semitone indices (0 = p1) in the order the panels are created, so that the
// black keys lie above the white keys they overlap.
constexpr std::array<int, kKeyCount> kCreationOrder = {
    0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10,
    12, 14, 16, 17, 19, 21, 23, 13, 15, 18, 20, 22,
    24, 26, 28, 29, 31, 33, 35, 36, 25, 27, 30, 32, 34,
};

// White keys overlap their neighbours by a pixel; a black key starts 8
// pixels before the white key to its right.
constexpr int kKeysLeft = 8, kKeysTop = 66, kWhitePitch = 24;
constexpr int kWhiteWidth = 25, kWhiteHeight = 113, kBlackWidth = 17, kBlackHeight = 65;

constexpr Place kPanelTop = {"PanelTop", 0, 0, 545, 65};
constexpr Place kSideBars[] = {{"Panel38", 0, 64, 9, 121}, {"Panel39", 536, 63, 9, 122}};
constexpr Place kShape = {"Shape1", 5, 5, 175, 56};
constexpr Place kLogo = {"Image1", 8, 8, 169, 50};
constexpr Place kList = {"ListBox1", 376, 4, 161, 57};
constexpr Place kOctaveGroup = {"RadioGroup1", 286, 8, 81, 41};
constexpr Place kOctaveButtons[] = {{"RadioButton1", 296, 24, 17, 17}, {"RadioButton2", 320, 24, 17, 17},
                                    {"RadioButton3", 344, 24, 17, 17}};
constexpr const char* kOctaveNames[] = {QT_TRANSLATE_NOOP("Window", "Octave down"),
                                        QT_TRANSLATE_NOOP("Window", "Middle octave"),
                                        QT_TRANSLATE_NOOP("Window", "Octave up")};
constexpr Place kHold = {"Hold", 192, 34, 81, 17};
constexpr Place kStopAll = {"ButtonAll", 192, 13, 81, 17};

// Names the control and puts it in its place.
template <class Control>
Control* placed(Control* control, const Place& place)
{
    setControlName(control, place.name);
    control->setGeometry(place.left, place.top, place.width, place.height);
    return control;
}

} // namespace

TForm1::TForm1()
{
    // A new window starts from a closed port and the middle octave.
    MidiOutHandle = nullptr;
    OctaveOffset = 0;
    LastKeyDown = 0;
    LastStatus = 0;
    Form1 = this;
    // A process ended at once (its Wayland compositor gone) still leaves
    // nothing sounding on the synthesizer.
    TApplication::setAbruptEnd(midiOutSilenceAll);

    createLayout();
    onDestroy = [this](TObject* s) {
        closeMidiIn();
        FormDestroy(s);
    };
    FormCreate(this);
    openMidiIn();
    restoreKeptChoices();
}

TForm1::~TForm1()
{
    destroying();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createLayout()
{
    setCaption("Velquor Tonmira");
    setFixedClientSize(545, 181);
    move(209, 113);
    setColor(clBlack);
    setFont(classicFont("MS Sans Serif", -11));
    // The classic 16-colour icon at 32 pixels; the desktop's larger sizes
    // for task switchers and scaled screens.
    setIconResources({":/tonmira/icon.png", ":/tonmira/icons/16x16/tonmira.png",
                      ":/tonmira/icons/48x48/tonmira.png", ":/tonmira/icons/64x64/tonmira.png",
                      ":/tonmira/icons/128x128/tonmira.png", ":/tonmira/icons/256x256/tonmira.png"});
    createKeys();
    createStrip();
    createLogo();
    createInstrumentList();
    createOctaveButtons();
    createHoldAndStopAll();
    createExpression();
    createMenu();
    onKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    onKeyUp = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyUp(s, key, shift); };
}

void TForm1::createKeys()
{
    int whiteIndex[kKeyCount];
    for (int i = 0, k = 0; i < kKeyCount; ++i)
        whiteIndex[i] = isBlackKey(i) ? -1 : k++;
    for (int i : kCreationOrder) {
        const int left = isBlackKey(i) ? kKeysLeft + kWhitePitch * whiteIndex[i + 1] - 8
                                       : kKeysLeft + kWhitePitch * whiteIndex[i];
        m_keys[std::size_t(i)] = this->*kKeyNames[i] = createKey(i, left);
    }
}

TPanel* TForm1::createKey(int semitone, int left)
{
    auto* key = new TPanel(this);
    const bool black = isBlackKey(semitone);
    setControlName(key, "p" + std::to_string(semitone + 1));
    key->setGeometry(left, kKeysTop, black ? kBlackWidth : kWhiteWidth, black ? kBlackHeight : kWhiteHeight);
    key->setColor(black ? clBlack : clWhite);
    key->setBevelOuter(black ? bvLowered : bvRaised);
    key->setBevelWidth(black ? 1 : 2);
    key->setTag(kLowestNote + semitone);
    const TBevelCut resting = black ? bvLowered : bvRaised;
    // A screen reader's Press plays the key as a short click does.
    const auto press = [key] {
        if (!key->onMouseDown)
            return;
        key->onMouseDown(key, mbLeft, 0, 0, 0);
        runLater(key, kPressLength, [key] {
            if (key->onMouseUp)
                key->onMouseUp(key, mbLeft, 0, 0, 0);
        });
    };
    setAccessibleButton(key, noteName(key->tag()), press, [key, resting] { return key->bevelOuter() != resting; });
    key->onMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { p13MouseDown(s, b, sh, x, y); };
    key->onMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { p13MouseUp(s, b, sh, x, y); };
    return key;
}

void TForm1::createStrip()
{
    PanelTop = placed(new TPanel(this), kPanelTop);
    PanelTop->setColor(clBlue);
    PanelTop->setBevelOuter(bvRaised);
    PanelTop->setBevelWidth(3);
    TPanel** bars[] = {&Panel38, &Panel39};
    for (std::size_t i = 0; i < std::size(kSideBars); ++i) {
        TPanel* bar = *bars[i] = placed(new TPanel(this), kSideBars[i]);
        bar->setColor(clBlue);
        bar->setBevelOuter(bvRaised);
        bar->setBevelWidth(1);
    }
}

void TForm1::createLogo()
{
    Shape1 = placed(new TShape(PanelTop), kShape);
    Shape1->setPen(clWhite, 4);
    Image1 = placed(new TImage(PanelTop), kLogo);
    Image1->loadPicture(":/tonmira/logo.bmp", ":/tonmira/logo@2x.png");
    Image1->onClick = [this](TObject* s) { Image1Click(s); };
    setAccessibleButton(Image1, translate("Window", "Open the maker's web page"), [this] { Image1Click(Image1); });
}

void TForm1::createInstrumentList()
{
    ListBox1 = placed(new TListBox(PanelTop), kList);
    ListBox1->setColors(clBlack, clLime);
    ListBox1->setFont(classicFont("MS Sans Serif", -11));
    for (int program = 0; program < 128; ++program)
        ListBox1->addItem(instrumentEntry(program));
    ListBox1->setItemHeight(13);
    setAccessibleText(ListBox1, translate("Window", "Instrument"));
    ListBox1->onClick = [this](TObject* s) {
        ListBox1Click(s);
        keepInstrumentAndOctave();
    };
}

void TForm1::createOctaveButtons()
{
    RadioGroup1 = placed(new TRadioGroup(PanelTop), kOctaveGroup);
    RadioGroup1->setCaption(translate("Window", " Octave "));
    RadioGroup1->setFont(classicFont("Arial", -12));
    RadioGroup1->setCaptionColor(clWhite);
    TRadioButton** radios[] = {&RadioButton1, &RadioButton2, &RadioButton3};
    for (std::size_t i = 0; i < std::size(kOctaveButtons); ++i) {
        TRadioButton* radio = *radios[i] = placed(new TRadioButton(PanelTop), kOctaveButtons[i]);
        radio->setTag(kOctave * (int(i) - 1));
        radio->onClick = [this](TObject* s) {
            RadioButton1Click(s);
            clearIncoming(); // the keys show other notes now
            keepInstrumentAndOctave();
        };
        setAccessibleText(radio, translate("Window", kOctaveNames[i]));
    }
    RadioButton2->setChecked(true);
}

void TForm1::createHoldAndStopAll()
{
    Hold = placed(new TCheckBox(PanelTop), kHold);
    Hold->setCaption(translate("Window", "Hold Notes"));
    Hold->setFont(classicFont("MS Sans Serif", -11));
    Hold->setFontColor(clWhite);
    Hold->setTabStop(false);
    ButtonAll = placed(new TButton(PanelTop), kStopAll);
    ButtonAll->setCaption(translate("Window", "Stop All Notes"));
    ButtonAll->setTabStop(false);
    ButtonAll->onClick = [this](TObject* s) { ButtonAllClick(s); };
}

// --- Window life -----------------------------------------------------------

void TForm1::FormCreate(TObject*)
{
    OpenMidiOut(MidiOutHandle);
    ListBox1->setItemIndex(0);
    setKeyPreview(true);
}

void TForm1::FormDestroy(TObject*)
{
    // Leave nothing sounding on the synthesizer once the program is gone.
    if (MidiOutHandle)
        ButtonAllClick(ButtonAll);
    midiOutClose(MidiOutHandle);
    MidiOutHandle = nullptr;
}

// --- Playing the keys ------------------------------------------------------

// The press of any of the 37 key panels (the classic design's name).
void TForm1::p13MouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int, int Y)
{
    auto* key = static_cast<TPanel*>(Sender);
    const BYTE note = static_cast<BYTE>(key->tag() + OctaveOffset);
    // Only a press by a button or a finger lands somewhere on the key; the
    // computer keys and a screen reader's press play the chosen velocity.
    const bool pointed = Shift & (ssLeft | ssRight | ssMiddle);
    const BYTE velocity = VelocityByPosition && pointed ? velocityAt(Y, key->height()) : m_velocity;
    key->setBevelOuter(key->color() == clBlack ? bvRaised : bvLowered);
    m_pressedNotes[std::size_t(key->tag() - kLowestNote)].push_back(note);
    keyPressedAt(key, Y);
    NoteOn(MidiOutHandle, MidiChannel, note, velocity);
}

// The release of any of the 37 key panels.
void TForm1::p13MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    auto* key = static_cast<TPanel*>(Sender);
    std::deque<BYTE>& pressed = m_pressedNotes[std::size_t(key->tag() - kLowestNote)];
    BYTE note = static_cast<BYTE>(key->tag() + OctaveOffset);
    if (!pressed.empty()) {
        note = pressed.front();
        pressed.pop_front();
    }
    key->setBevelOuter(key->color() == clBlack ? bvLowered : bvRaised);
    // A pedal holds the sound at the synth: the key's own note-off goes now.
    if (!Hold->isChecked() || HoldAsPedal)
        NoteOff(MidiOutHandle, MidiChannel, note, 127);
    keyLetGo(key);
}

// The click of any of the three octave buttons (the classic design's name).
void TForm1::RadioButton1Click(TObject* Sender)
{
    OctaveOffset = static_cast<TRadioButton*>(Sender)->tag();
    nameKeys();
}

void TForm1::nameKeys()
{
    // Screen readers say the note a key plays now.
    for (TPanel* key : m_keys)
        setAccessibleText(key, noteName(key->tag() + OctaveOffset));
    labelKeys();
}

void TForm1::ButtonAllClick(TObject*)
{
    restoreExpression();
    for (int note = 0; note <= kHighestNote; ++note)
        NoteOff(MidiOutHandle, MidiChannel, static_cast<BYTE>(note), 127);
    // And what the MIDI input made sound.
    clearIncoming();
}

// --- Computer keyboard -----------------------------------------------------

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == LastKeyDown)
        return;
    LastKeyDown = Key;
    if (Key == VK_SPACE) {
        Hold->setChecked(true);
        holdClicked();
    }
    if (const int panel = panelForKey(Key))
        p13MouseDown(m_keys[panel - 1], mbLeft, 0, 0, 0);
    else
        expressionKeyDown(Key);
}

void TForm1::FormKeyUp(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_SPACE) {
        Hold->setChecked(false);
        // A pedal let go ends the notes it held at the synth.
        if (HoldAsPedal)
            holdClicked();
        else
            ButtonAll->click();
    }
    LastKeyDown = 0;
    if (const int panel = panelForKey(Key))
        p13MouseUp(m_keys[panel - 1], mbLeft, 0, 0, 0);
    else
        expressionKeyUp(Key);
}

// --- Instrument and logo ---------------------------------------------------

void TForm1::ListBox1Click(TObject*)
{
    ButtonAll->click();
    const int index = ListBox1->itemIndex();
    ProgramChange(MidiOutHandle, MidiChannel, static_cast<BYTE>(index));
}

void TForm1::Image1Click(TObject*)
{
    if (HlinkNavigateString(nullptr, kHomePage) != S_OK) {
        std::string text = translate("Messages", "The maker's web page could not be opened: no web browser took "
                                                 "the address. Set a default browser (xdg-settings set "
                                                 "default-web-browser NAME.desktop) or open %1 yourself.");
        if (const std::size_t at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, TONMIRA_HOME_PAGE);
        MessageDlg(text, mtError, mbOK);
    }
}

// --- MIDI output -----------------------------------------------------------

void TForm1::OpenMidiOut(HMIDIOUT& Handle)
{
    ReportMidiError(static_cast<int>(midiOutOpen(&Handle, MidiOutDevice, 0, 0, CALLBACK_NULL)));
}

void TForm1::ProgramChange(HMIDIOUT Handle, BYTE Channel, BYTE Program)
{
    const BYTE status = 0xC0 | (Channel & 0x0F);
    const DWORD word = status | (DWORD(Program & 0x7F) << 8);
    const MMRESULT result = midiOutShortMsg(Handle, word);
    // Only a status the port took may be continued.
    LastStatus = result == MMSYSERR_NOERROR ? status : 0;
    ReportMidiError(static_cast<int>(result));
}

MMRESULT TForm1::NoteOn(HMIDIOUT Handle, BYTE Channel, BYTE Note, BYTE Velocity)
{
    return sendNote(Handle, 0x90 | (Channel & 0x0F), Note, Velocity);
}

MMRESULT TForm1::NoteOff(HMIDIOUT Handle, BYTE Channel, BYTE Note, BYTE Velocity)
{
    return sendNote(Handle, 0x80 | (Channel & 0x0F), Note, Velocity);
}

MMRESULT TForm1::sendNote(HMIDIOUT Handle, BYTE status, BYTE Note, BYTE Velocity)
{
    const DWORD data = DWORD(Note & 0x7F) | (DWORD(Velocity & 0x7F) << 8);
    const bool running = status == LastStatus;
    const DWORD word = running ? data : (status | (data << 8));
    const MMRESULT result = midiOutShortMsg(Handle, word);
    // After a failed send the next note goes out whole.
    LastStatus = result == MMSYSERR_NOERROR ? status : 0;
    // The note failures worth a word: the synth went away (the port says it
    // once and finds the synth again when it is back), and a SoundFont that
    // would not load (said at the first note; every note after is refused
    // alike).
    if (result == MIDIERR_DEVICELOST
        || (result == MIDIERR_BADSOUNDFONT && !std::exchange(SoundFontFailureSaid, true)))
        ReportMidiError(static_cast<int>(result));
    return result;
}

void TForm1::ReportMidiError(int Result)
{
    // Room for our texts with their detail (a path, what the system said).
    char text[512];
    midiOutGetErrorTextA(static_cast<MMRESULT>(Result), text, sizeof text);
    if (Result > 0)
        MessageDlg(translatedError(std::string(text, strnlen(text, sizeof text))), mtError, mbOK);
}
