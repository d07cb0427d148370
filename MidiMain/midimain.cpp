#include "midimain.h"
#include "instruments.h"
#include "keytable.h"

#include <hlink/hlink.h>
#include <vcl/application.h>
#include <vcl/keycodes.h>
#include <vcl/messagedialog.h>

#include <QTimer>

#include <cstring>
#include <string>
#include <utility>

#ifndef TONMIRA_HOME_PAGE
#define TONMIRA_HOME_PAGE "https://velquor.example/"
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

// Semitone indices (0 = p1) in the order the panels are created, so that the
// black keys lie above the white keys they overlap.
constexpr std::array<int, 37> kCreationOrder = {
    0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10,
    12, 14, 16, 17, 19, 21, 23, 13, 15, 18, 20, 22,
    24, 26, 28, 29, 31, 33, 35, 36, 25, 27, 30, 32, 34,
};

// How a screen reader says a note: "C4" is middle C, "C sharp 4" above it.
std::string noteName(int note)
{
    static const char* const names[12] = {"C", "C sharp ", "D", "D sharp ", "E", "F",
                                          "F sharp ", "G", "G sharp ", "A", "A sharp ", "B"};
    return names[note % 12] + std::to_string(note / 12 - 1);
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
    onDestroy = [this](TObject* s) { FormDestroy(s); };
    FormCreate(this);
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

    TPanel** named[37] = {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9, &p10, &p11, &p12, &p13,
                          &p14, &p15, &p16, &p17, &p18, &p19, &p20, &p21, &p22, &p23, &p24, &p25,
                          &p26, &p27, &p28, &p29, &p30, &p31, &p32, &p33, &p34, &p35, &p36, &p37};
    int whiteIndex[37];
    for (int i = 0, k = 0; i < 37; ++i)
        whiteIndex[i] = isBlackKey(i) ? -1 : k++;

    for (int i : kCreationOrder) {
        auto* key = new TPanel(this);
        const bool black = isBlackKey(i);
        // White keys overlap their neighbours by a pixel; a black key starts
        // 8 pixels before the white key to its right.
        const int left = black ? 8 + 24 * whiteIndex[i + 1] - 8 : 8 + 24 * whiteIndex[i];
        key->setGeometry(left, 66, black ? 17 : 25, black ? 65 : 113);
        key->setColor(black ? clBlack : clWhite);
        key->setBevelOuter(black ? bvLowered : bvRaised);
        key->setBevelWidth(black ? 1 : 2);
        key->setTag(48 + i);
        const TBevelCut resting = black ? bvLowered : bvRaised;
        // A screen reader's Press plays the key as a short click does.
        const auto press = [key] {
            if (!key->onMouseDown)
                return;
            key->onMouseDown(key, mbLeft, 0, 0, 0);
            QTimer::singleShot(kPressLength, key, [key] {
                if (key->onMouseUp)
                    key->onMouseUp(key, mbLeft, 0, 0, 0);
            });
        };
        setAccessibleButton(key, noteName(48 + i), press, [key, resting] { return key->bevelOuter() != resting; });
        key->onMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            p13MouseDown(s, b, sh, x, y);
        };
        key->onMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            p13MouseUp(s, b, sh, x, y);
        };
        setControlName(key, "p" + std::to_string(i + 1));
        m_keys[i] = key;
        *named[i] = key;
    }

    PanelTop = new TPanel(this);
    setControlName(PanelTop, "PanelTop");
    PanelTop->setGeometry(0, 0, 545, 65);
    PanelTop->setColor(clBlue);
    PanelTop->setBevelOuter(bvRaised);
    PanelTop->setBevelWidth(3);

    auto sideBar = [this](const char* name, int left, int top, int width, int height) {
        auto* bar = new TPanel(this);
        setControlName(bar, name);
        bar->setGeometry(left, top, width, height);
        bar->setColor(clBlue);
        bar->setBevelOuter(bvRaised);
        bar->setBevelWidth(1);
        return bar;
    };
    Panel38 = sideBar("Panel38", 0, 64, 9, 121);
    Panel39 = sideBar("Panel39", 536, 63, 9, 122);

    Shape1 = new TShape(PanelTop);
    setControlName(Shape1, "Shape1");
    Shape1->setGeometry(5, 5, 175, 56);
    Shape1->setPen(clWhite, 4);

    Image1 = new TImage(PanelTop);
    setControlName(Image1, "Image1");
    Image1->setGeometry(8, 8, 169, 50);
    Image1->loadPicture(":/tonmira/logo.bmp", ":/tonmira/logo@2x.png");
    Image1->onClick = [this](TObject* s) { Image1Click(s); };
    setAccessibleButton(Image1, "Open the maker's web page", [this] { Image1Click(Image1); });

    ListBox1 = new TListBox(PanelTop);
    setControlName(ListBox1, "ListBox1");
    ListBox1->setGeometry(376, 4, 161, 57);
    ListBox1->setColors(clBlack, clLime);
    ListBox1->setFont(classicFont("MS Sans Serif", -11));
    for (int program = 0; program < 128; ++program)
        ListBox1->addItem(instrumentEntry(program));
    ListBox1->setItemHeight(13);
    setAccessibleText(ListBox1, "Instrument");

    RadioGroup1 = new TRadioGroup(PanelTop);
    setControlName(RadioGroup1, "RadioGroup1");
    RadioGroup1->setGeometry(286, 8, 81, 41);
    RadioGroup1->setCaption(" Octave ");
    RadioGroup1->setFont(classicFont("Arial", -12));
    RadioGroup1->setCaptionColor(clWhite);

    TRadioButton** radios[3] = {&RadioButton1, &RadioButton2, &RadioButton3};
    const char* const octaveNames[3] = {"Octave down", "Middle octave", "Octave up"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new TRadioButton(PanelTop);
        setControlName(radio, "RadioButton" + std::to_string(i + 1));
        radio->setGeometry(296 + 24 * i, 24, 17, 17);
        radio->setTag(12 * (i - 1));
        radio->onClick = [this](TObject* s) { RadioButton1Click(s); };
        setAccessibleText(radio, octaveNames[i]);
        *radios[i] = radio;
    }
    RadioButton2->setChecked(true);

    Hold = new TCheckBox(PanelTop);
    setControlName(Hold, "Hold");
    Hold->setGeometry(192, 34, 81, 17);
    Hold->setCaption("Hold Notes");
    Hold->setFont(classicFont("MS Sans Serif", -11));
    Hold->setFontColor(clWhite);
    Hold->setTabStop(false);

    ButtonAll = new TButton(PanelTop);
    setControlName(ButtonAll, "ButtonAll");
    ButtonAll->setGeometry(192, 13, 81, 17);
    ButtonAll->setCaption("Stop All Notes");
    ButtonAll->setTabStop(false);
    ButtonAll->onClick = [this](TObject* s) { ButtonAllClick(s); };

    ListBox1->onClick = [this](TObject* s) { ListBox1Click(s); };
    onKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    onKeyUp = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyUp(s, key, shift); };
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

void TForm1::p13MouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int, int Y)
{
    auto* key = static_cast<TPanel*>(Sender);
    const BYTE note = static_cast<BYTE>(key->tag() + OctaveOffset);
    // Only a press by a button or a finger lands somewhere on the key; the
    // computer keys and a screen reader's press play the chosen velocity.
    const bool pointed = Shift & (ssLeft | ssRight | ssMiddle);
    const BYTE velocity = VelocityByPosition && pointed ? velocityAt(Y, key->height()) : NoteVelocity;
    key->setBevelOuter(key->color() == clBlack ? bvRaised : bvLowered);
    m_pressedNotes[key->tag() - 48].push_back(note);
    NoteOn(MidiOutHandle, MidiChannel, note, velocity);
}

void TForm1::p13MouseUp(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    auto* key = static_cast<TPanel*>(Sender);
    std::deque<BYTE>& pressed = m_pressedNotes[key->tag() - 48];
    BYTE note = static_cast<BYTE>(key->tag() + OctaveOffset);
    if (!pressed.empty()) {
        note = pressed.front();
        pressed.pop_front();
    }
    key->setBevelOuter(key->color() == clBlack ? bvLowered : bvRaised);
    if (!Hold->isChecked())
        NoteOff(MidiOutHandle, MidiChannel, note, 127);
}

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
}

void TForm1::ButtonAllClick(TObject*)
{
    for (int note = 0; note <= 96; ++note)
        NoteOff(MidiOutHandle, MidiChannel, static_cast<BYTE>(note), 127);
}

// --- Computer keyboard -----------------------------------------------------

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == LastKeyDown)
        return;
    LastKeyDown = Key;
    if (Key == VK_SPACE)
        Hold->setChecked(true);
    if (const int panel = panelForKey(Key))
        p13MouseDown(m_keys[panel - 1], mbLeft, 0, 0, 0);
}

void TForm1::FormKeyUp(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_SPACE) {
        Hold->setChecked(false);
        ButtonAll->click();
    }
    LastKeyDown = 0;
    if (const int panel = panelForKey(Key))
        p13MouseUp(m_keys[panel - 1], mbLeft, 0, 0, 0);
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
    if (HlinkNavigateString(nullptr, kHomePage) != S_OK)
        MessageDlg("The maker's web page could not be opened: no web browser took the address. "
                   "Set a default browser (xdg-settings set default-web-browser NAME.desktop) "
                   "or open " TONMIRA_HOME_PAGE " yourself.",
                   mtError, mbOK);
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
    std::memset(text, ' ', sizeof text);
    midiOutGetErrorTextA(static_cast<MMRESULT>(Result), text, sizeof text);
    if (Result > 0)
        MessageDlg(std::string(text, strnlen(text, sizeof text)), mtError, mbOK);
}
