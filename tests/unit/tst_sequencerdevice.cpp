// A synth on the sequencer as the device plays it: a synth whose queue is
// full, a synth that went away and the port taken for it when one is back,
// and how often it is looked for. The sequencer and the clock are fakes.
#include <mmsystem/mmsystem.h>
#include <mmsystem/sequencerdevice.h>

#include <QtTest>

#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

MidiMessage msg(std::uint8_t status, std::uint8_t a, std::uint8_t b = 0)
{
    return {{status, a, b}, static_cast<std::uint8_t>((status & 0xF0) == 0xC0 ? 2 : 3)};
}
MidiMessage noteOn(int note) { return msg(0x90, std::uint8_t(note), 127); }
MidiMessage noteOff(int note) { return msg(0x80, std::uint8_t(note), 127); }
MidiMessage program(int number) { return msg(0xC0, std::uint8_t(number)); }

QString text(const std::vector<MidiMessage>& messages)
{
    QStringList out;
    for (const MidiMessage& m : messages) {
        switch (m.bytes[0] & 0xF0) {
        case 0x90: out << QString("on %1").arg(m.bytes[1]); break;
        case 0x80: out << QString("off %1").arg(m.bytes[1]); break;
        case 0xC0: out << QString("program %1").arg(m.bytes[1]); break;
        case 0xB0: out << QString("cc %1 %2").arg(m.bytes[1]).arg(m.bytes[2]); break;
        case 0xE0: out << QString("bend %1").arg(m.bytes[1] | m.bytes[2] << 7); break;
        default: out << QString("other %1").arg(m.bytes[0], 2, 16);
        }
    }
    return out.join(", ");
}

// The sequencer as one synth sees it: a queue that holds `capacity`
// messages and that the synth empties one message every `readEvery`, while
// it is not stopped. Time passes only when the device sleeps or a test says.
// The device's own thread offers what it kept meanwhile: the test reaches it
// through Played::seq(), which holds its lock for the statement.
struct FakeSequencer {
    std::mutex mutex;
    std::vector<SequencerPort> ports; // the writable ports there now
    std::optional<SequencerPort> connected;
    std::vector<MidiMessage> synthGot; // as the synth's queue took them
    std::vector<MidiMessage> listenersGot;
    int looks = 0; // how often the ports were listed
    std::size_t capacity = 1000000;
    std::size_t queued = 0;
    Clock::duration readEvery = 1ms;
    bool stopped = false;
    Clock::time_point now{};
    Clock::duration sinceRead{};

    void pass(Clock::duration time)
    {
        now += time;
        if (stopped)
            return;
        sinceRead += time;
        for (; sinceRead >= readEvery && queued > 0; sinceRead -= readEvery)
            --queued;
        if (queued == 0)
            sinceRead = {};
    }

    void remove(int client)
    {
        std::erase_if(ports, [client](const SequencerPort& p) { return p.client == client; });
        if (connected && connected->client == client)
            connected.reset();
    }
};

class FakeLink : public SequencerLink {
public:
    explicit FakeLink(std::shared_ptr<FakeSequencer> seq) : m_seq(std::move(seq)) {}

    std::vector<SequencerPort> writablePorts() const override
    {
        std::lock_guard lock(m_seq->mutex);
        ++m_seq->looks;
        return m_seq->ports;
    }
    bool connect(const SequencerPort& synth, std::string&) override
    {
        std::lock_guard lock(m_seq->mutex);
        if (!there(synth))
            return false;
        m_seq->connected = synth;
        return true;
    }
    bool connectedTo(const SequencerPort& synth) const override
    {
        std::lock_guard lock(m_seq->mutex);
        return m_seq->connected && m_seq->connected->address() == synth.address();
    }
    void disconnect(const SequencerPort&) override
    {
        std::lock_guard lock(m_seq->mutex);
        m_seq->connected.reset();
    }
    int sendToSynth(const SequencerPort& synth, const MidiMessage& message) override
    {
        std::lock_guard lock(m_seq->mutex);
        if (!there(synth))
            return -ENOENT;
        if (m_seq->queued >= m_seq->capacity)
            return -EAGAIN;
        ++m_seq->queued;
        m_seq->synthGot.push_back(message);
        return 0;
    }
    void sendToListeners(const MidiMessage& message) override
    {
        std::lock_guard lock(m_seq->mutex);
        m_seq->listenersGot.push_back(message);
    }

private:
    bool there(const SequencerPort& synth) const
    {
        return std::any_of(m_seq->ports.begin(), m_seq->ports.end(),
                           [&](const SequencerPort& p) { return p.address() == synth.address(); });
    }
    std::shared_ptr<FakeSequencer> m_seq;
};

constexpr unsigned kSynthKind = 0x2 | 0x40000; // MIDI_GENERIC | SYNTHESIZER
constexpr unsigned kAppKind = 0x2 | 0x100000;  // MIDI_GENERIC | APPLICATION

const SequencerPort kSynth{129, 0, "FLUID Synth (vm)", "Synth input port (vm:0)", kSynthKind};

// What the device says of its deliveries, as the port layer hears it.
class Heard : public MidiDeliveryListener {
public:
    void playing(GuardTarget target) override
    {
        std::lock_guard lock(m_mutex);
        m_heard.push_back(QString("playing %1:%2").arg(target.client).arg(target.port));
    }
    void delivered(const MidiMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        m_heard.push_back(text({message}));
    }
    QString all() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard.join(", ");
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_heard;
};

// The fake sequencer, locked while the statement that asks for it lasts.
class LockedSequencer {
public:
    explicit LockedSequencer(FakeSequencer& seq) : m_lock(seq.mutex), m_seq(&seq) {}
    FakeSequencer* operator->() const { return m_seq; }

private:
    std::unique_lock<std::mutex> m_lock;
    FakeSequencer* m_seq;
};

struct Played {
    std::shared_ptr<FakeSequencer> fake = std::make_shared<FakeSequencer>();
    std::unique_ptr<MidiDevice> device;
    Heard heard;

    explicit Played(SequencerPort target = kSynth)
    {
        fake->ports = {target};
        auto s = fake;
        device = makeSequencerDevice(target, {[s](std::string&) { return std::make_unique<FakeLink>(s); },
                                              [s] {
                                                  std::lock_guard lock(s->mutex);
                                                  return s->now;
                                              },
                                              [s](std::chrono::microseconds t) {
                                                  std::lock_guard lock(s->mutex);
                                                  s->pass(t);
                                              }});
        std::string detail;
        if (device->open(detail) != MMSYSERR_NOERROR)
            qWarning("the device did not open: %s", detail.c_str());
        if (!device->setDeliveryListener(&heard))
            qWarning("the device says nothing of its deliveries");
    }
    ~Played() { device.reset(); } // its thread stops before what it tells goes

    LockedSequencer seq() { return LockedSequencer(*fake); }
    MMRESULT send(const MidiMessage& m) { return device->send(m); }
    QString synthGot() { return text(seq()->synthGot); }
};

// Waits until `done` (the device's own thread at work), for 10 s at most.
template <typename Done>
bool eventually(Done done)
{
    for (const auto until = Clock::now() + 10s; !done();) {
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class TestSequencerDevice : public QObject {
    Q_OBJECT
private slots:
    void slowSynthGetsEveryMessage();
    void stalledSynthKeepsWhatMustArrive();
    void stalledSynthKeepsWhatPutsControllersBack();
    void keptMessagesGoFirstOnceItReads();
    void keptMessagesGoWithoutAKey();
    void closeGivesKeptNoteOffsTheirChance();
    void lostSynthIsLookedForAtMostEvery100ms();
    void lostSynthFoundAgain();
    void findingTheLostSynth_data();
    void findingTheLostSynth();
};

void TestSequencerDevice::slowSynthGetsEveryMessage()
{
    // A queue of 20 that the synth reads one message a millisecond: "Stop
    // All Notes" (97 note-offs), an instrument and a key, sent at once.
    Played p;
    p.seq()->capacity = 20;
    std::vector<MidiMessage> sent;
    for (int note = 0; note <= 96; ++note)
        sent.push_back(noteOff(note));
    sent.push_back(program(1));
    sent.push_back(noteOn(60));
    for (const MidiMessage& m : sent)
        QCOMPARE(p.send(m), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(text(p.seq()->synthGot), text(sent));
    QCOMPARE(text(p.seq()->listenersGot), text(sent));
}

void TestSequencerDevice::stalledSynthKeepsWhatMustArrive()
{
    Played p;
    p.seq()->capacity = 2;
    p.seq()->stopped = true;
    QCOMPARE(p.send(noteOn(60)), MMRESULT(0));
    QCOMPARE(p.send(noteOn(62)), MMRESULT(0));
    // Full now, and not reading: the first note-off waits a moment, then it
    // and every message after it that must arrive is kept, once each; a
    // note-on would be late, and is refused at once.
    const Clock::time_point before = p.seq()->now;
    QCOMPARE(p.send(noteOff(60)), MMRESULT(MMSYSERR_NOERROR));
    const auto waited = p.seq()->now - before;
    QVERIFY2(waited >= 10ms && waited <= 200ms, qPrintable(QString::number(waited / 1ms)));
    QCOMPARE(p.send(noteOff(62)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.send(noteOn(64)), MMRESULT(MIDIERR_SENDFAILED));
    QCOMPARE(p.send(program(5)), MMRESULT(MMSYSERR_NOERROR));
    for (int note = 0; note <= 96; ++note)
        QCOMPARE(p.send(noteOff(note)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.send(program(7)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.seq()->now - before, waited); // no more waiting once it is known stalled
    QCOMPARE(text(p.seq()->synthGot), QString("on 60, on 62"));
    // Kept is not there: what sounds there is told as the synth has it.
    QCOMPARE(p.heard.all(), QString("on 60, on 62"));

    // Reading again: the next message comes after what was kept.
    p.seq()->stopped = false;
    p.seq()->capacity = 1000;
    p.seq()->pass(10ms);
    QCOMPARE(p.send(noteOn(65)), MMRESULT(MMSYSERR_NOERROR));
    std::vector<MidiMessage> want{noteOn(60), noteOn(62), noteOff(60), noteOff(62)};
    for (int note = 0; note <= 96; ++note)
        if (note != 60 && note != 62)
            want.push_back(noteOff(note));
    want.push_back(program(7)); // the latest instrument
    want.push_back(noteOn(65));
    QCOMPARE(text(p.seq()->synthGot), text(want));
    QCOMPARE(p.heard.all(), text(want));
}

// A stalled synth gets what puts the pedal, the bend and the modulation back
// once it reads again, as it gets note-offs; what moves them away from rest
// would come late, and is refused.
void TestSequencerDevice::stalledSynthKeepsWhatPutsControllersBack()
{
    Played p;
    p.seq()->capacity = 1;
    p.seq()->stopped = true;
    QCOMPARE(p.send(noteOn(60)), MMRESULT(0));
    QCOMPARE(p.send(msg(0xB0, 64, 127)), MMRESULT(MIDIERR_SENDFAILED));
    QCOMPARE(p.send(msg(0xE0, 0x7F, 0x7F)), MMRESULT(MIDIERR_SENDFAILED));
    QCOMPARE(p.send(msg(0xB0, 1, 64)), MMRESULT(MIDIERR_SENDFAILED));
    QCOMPARE(p.send(msg(0xB0, 7, 100)), MMRESULT(MIDIERR_SENDFAILED)); // a volume is no undoing
    QCOMPARE(p.send(msg(0xB0, 64, 0)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.send(msg(0xE0, 0x00, 0x40)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.send(msg(0xB0, 1, 0)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.send(noteOff(60)), MMRESULT(MMSYSERR_NOERROR));
    p.seq()->stopped = false;
    p.seq()->capacity = 1000;
    p.seq()->pass(10ms);
    QCOMPARE(p.send(noteOn(62)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(p.synthGot(), QString("on 60, cc 64 0, bend 8192, cc 1 0, off 60, on 62"));
}

void TestSequencerDevice::keptMessagesGoFirstOnceItReads()
{
    // Stopped for a while and reading slowly after: what was kept, then what
    // comes, all of it in order, each waiting its turn.
    Played p;
    p.seq()->capacity = 5;
    for (int note = 40; note < 45; ++note)
        QCOMPARE(p.send(noteOn(note)), MMRESULT(0));
    p.seq()->stopped = true;
    for (int note = 40; note < 45; ++note)
        QCOMPARE(p.send(noteOff(note)), MMRESULT(0));
    p.seq()->stopped = false;
    p.seq()->readEvery = 2ms;
    p.seq()->pass(20ms); // the next key comes a moment later
    QCOMPARE(p.send(program(3)), MMRESULT(0));
    QCOMPARE(p.send(noteOn(50)), MMRESULT(0));
    QCOMPARE(text(p.seq()->synthGot), QString("on 40, on 41, on 42, on 43, on 44, off 40, off 41, off 42, off 43, "
                                            "off 44, program 3, on 50"));
}

void TestSequencerDevice::keptMessagesGoWithoutAKey()
{
    // A note-off kept while the synth did not read reaches it once it reads
    // again, though nothing more is sent: it does not wait for the next key
    // (which may never come: the program killed, the guardian told of the
    // note-off only once it is there).
    Played p;
    p.seq()->capacity = 1;
    p.seq()->stopped = true;
    QCOMPARE(p.send(noteOn(60)), MMRESULT(0));
    QCOMPARE(p.send(noteOff(60)), MMRESULT(0));
    QCOMPARE(p.synthGot(), QString("on 60"));
    QCOMPARE(p.heard.all(), QString("on 60"));
    p.seq()->stopped = false;
    p.seq()->pass(1ms); // it reads
    QVERIFY2(eventually([&p] { return p.synthGot() == "on 60, off 60"; }), qPrintable(p.synthGot()));
    QCOMPARE(p.heard.all(), QString("on 60, off 60"));
}

void TestSequencerDevice::closeGivesKeptNoteOffsTheirChance()
{
    Played p;
    p.seq()->capacity = 1;
    p.seq()->stopped = true;
    QCOMPARE(p.send(noteOn(60)), MMRESULT(0));
    QCOMPARE(p.send(noteOff(60)), MMRESULT(0));
    QCOMPARE(text(p.seq()->synthGot), QString("on 60"));
    QCOMPARE(p.heard.all(), QString("on 60"));
    p.seq()->stopped = false;
    p.device->close();
    QCOMPARE(text(p.seq()->synthGot), QString("on 60, off 60"));
    QCOMPARE(p.heard.all(), QString("on 60, off 60")); // before the close returned
}

void TestSequencerDevice::lostSynthIsLookedForAtMostEvery100ms()
{
    Played p;
    QCOMPARE(p.send(noteOn(60)), MMRESULT(0));
    p.seq()->remove(kSynth.client);
    const int looks = p.seq()->looks;
    QCOMPARE(p.send(noteOff(60)), MMRESULT(MIDIERR_DEVICELOST));
    // "Stop All Notes" into the gap: one look for all of it.
    for (int note = 0; note <= 96; ++note)
        p.send(noteOff(note));
    QCOMPARE(p.seq()->looks, looks + 1);
    p.seq()->pass(99ms);
    p.send(noteOn(61));
    QCOMPARE(p.seq()->looks, looks + 1);
    p.seq()->pass(1ms);
    p.send(noteOn(61));
    QCOMPARE(p.seq()->looks, looks + 2);
}

void TestSequencerDevice::lostSynthFoundAgain()
{
    Played p;
    QCOMPARE(p.send(program(4)), MMRESULT(0));
    p.seq()->remove(kSynth.client);
    QCOMPARE(p.send(noteOn(60)), MMRESULT(MIDIERR_DEVICELOST));
    QCOMPARE(p.send(program(9)), MMRESULT(MMSYSERR_NOERROR)); // kept for its return
    QCOMPARE(p.send(noteOn(62)), MMRESULT(MIDIERR_SENDFAILED));
    SequencerPort back = kSynth;
    back.client = 130;
    p.seq()->ports = {back};
    p.seq()->synthGot.clear();
    p.seq()->pass(100ms);
    QCOMPARE(p.send(noteOn(64)), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(text(p.seq()->synthGot), QString("program 9, on 64"));
    QCOMPARE(p.device->guardTarget(), (GuardTarget{GuardTarget::Sequencer, 130, 0}));
    // Lost, then found under its new number: what sounded went with it.
    QCOMPARE(p.heard.all(), QString("program 4, playing 0:0, playing 130:0, program 9, on 64"));
}

void TestSequencerDevice::findingTheLostSynth_data()
{
    // The lost synth: client 129, "FLUID Synth (vm)", port 0 "Synth input
    // port (vm:0)", a synthesizer. Ports as "client:port:kind:client
    // name:port name" (kind s: a synth, a: an application).
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("found");
    const QString lostNames = "FLUID Synth (vm):Synth input port (vm:0)";
    QTest::newRow("where it was") << QStringList{"128:0:s:" + lostNames, "129:0:s:" + lostNames} << 1;
    QTest::newRow("back under a new number") << QStringList{"20:0:s:USB Keys:USB Keys MIDI 1", "131:0:s:" + lostNames} << 1;
    QTest::newRow("its port renamed") << QStringList{"131:0:s:FLUID Synth (vm):Synth input"} << 0;
    QTest::newRow("a port that only took its names, beside the synth come back")
        << QStringList{"130:2:a:" + lostNames, "131:0:s:FLUID Synth (vm):Synth input"} << 1;
    QTest::newRow("the names alone, when nothing is more like it") << QStringList{"130:2:a:" + lostNames} << 0;
    QTest::newRow("the same names and kind win over the port number")
        << QStringList{"130:0:a:FLUID Synth (vm):other", "131:1:s:" + lostNames} << 1;
    QTest::newRow("another port of the client name: neither name nor number")
        << QStringList{"131:3:s:FLUID Synth (vm):Synth input"} << -1;
    QTest::newRow("another client's port of the same name") << QStringList{"131:0:s:Other synth:Synth input port (vm:0)"} << -1;
    QTest::newRow("nothing there") << QStringList{} << -1;
}

void TestSequencerDevice::findingTheLostSynth()
{
    QFETCH(QStringList, ports);
    QFETCH(int, found);
    std::vector<SequencerPort> list;
    for (const QString& p : ports) {
        const QStringList f = p.split(':');
        list.push_back({f[0].toInt(), f[1].toInt(), f[3].toStdString(), f.mid(4).join(':').toStdString(),
                        f[2] == "s" ? kSynthKind : kAppKind});
    }
    const std::optional<std::size_t> got = findSequencerTarget(list, kSynth);
    QCOMPARE(got ? int(*got) : -1, found);
}

QTEST_APPLESS_MAIN(TestSequencerDevice)
#include "tst_sequencerdevice.moc"
