#include "soundfontreader.h"
#include "fluidlog.h"
#include "fluidparts.h"
#include "housekeeper.h"
#include "synthengine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

std::vector<std::string> SoundFontReader::defaultPaths()
{
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/soundfonts/FluidR3_GM2-2.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3",
        "/usr/share/soundfonts/default.sf3",
    };
}

namespace {
// SoundFont reads that a test can hold: FluidSynth's own file calls, with the
// reader's hook before each read.
std::atomic<const std::function<void()>*> g_beforeRead{nullptr};

void* openSoundFont(const char* path)
{
    return std::fopen(path, "rb");
}

int readSoundFont(void* buffer, fluid_long_long_t count, void* file)
{
    if (const std::function<void()>* hook = g_beforeRead.load())
        (*hook)();
    return std::fread(buffer, static_cast<std::size_t>(count), 1, static_cast<FILE*>(file)) == 1 ? FLUID_OK
                                                                                                 : FLUID_FAILED;
}

int seekSoundFont(void* file, fluid_long_long_t offset, int origin)
{
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellSoundFont(void* file)
{
    return ftello(static_cast<FILE*>(file));
}

int closeSoundFont(void* file)
{
    return std::fclose(static_cast<FILE*>(file)) == 0 ? FLUID_OK : FLUID_FAILED;
}
} // namespace

SoundFontReader::SoundFontReader(SynthEngine& engine, Housekeeper& keeper, std::function<void()> beforeRead)
    : m_engine(engine), m_keeper(keeper), m_beforeRead(std::move(beforeRead))
{
}

SoundFontReader::~SoundFontReader()
{
    join();
    clearReadHook();
}

void SoundFontReader::start(std::string path)
{
    m_path = std::move(path);
    m_state = kLoading;
    m_thread = std::thread([this] { read(); });
}

void SoundFontReader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SoundFontReader::reset()
{
    clearReadHook();
    m_state = kLoading;
    std::lock_guard lock(m_lock);
    m_early.clear();
    m_failure.clear();
}

SoundFontReader::Sent SoundFontReader::keep(const MidiMessage& message, EventSchedule::Clock::time_point stamp)
{
    std::lock_guard lock(m_lock);
    if (m_state == kLoadFailed)
        return Sent::kFailed;
    if (m_state == kLoaded)
        return Sent::kLoaded;
    m_early.push_back({message, stamp});
    return Sent::kKept;
}

void SoundFontReader::read()
{
    // Below the threads that put the window on the screen, which run
    // meanwhile: the first note only waits for what is left of the read.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    bool loaded, early = false;
    {
        std::lock_guard use(m_engine.lock());
        FluidParts& fluid = m_engine.fluid();
        const bool made = m_engine.makeSynth();
        if (made && m_beforeRead) {
            g_beforeRead = &m_beforeRead;
            if (fluid_sfloader_t* loader = new_fluid_defsfloader(fluid.settings)) {
                fluid_sfloader_set_callbacks(loader, openSoundFont, readSoundFont, seekSoundFont, tellSoundFont,
                                             closeSoundFont);
                fluid_synth_add_sfloader(fluid.synth, loader);
            }
        }
        loaded = made && fluid_synth_sfload(fluid.synth, m_path.c_str(), 1) != FLUID_FAILED;
        if (loaded)
            m_engine.soundFontIn();
        const std::string why = takeFluidError();
        // What was sent during the read plays now, in order, before anything
        // sent after it: taken a batch at a time and played without the
        // reader's lock, for an instrument change among it reads its
        // samples, and a sender meanwhile only adds to what is kept. The
        // state changes under the same lock as the senders look at it, once
        // nothing is left; from then on the audio thread renders the synth.
        std::vector<EventSchedule::Kept> batch;
        for (;;) {
            {
                std::lock_guard lock(m_lock);
                batch.clear();
                if (loaded)
                    batch.swap(m_early);
                if (batch.empty()) {
                    if (!loaded)
                        m_failure = "SoundFont: " + m_path + " could not be loaded"
                                    + (why.empty() ? std::string(".") : ": " + why + (why.back() == '.' ? "" : "."));
                    m_early.clear();
                    m_early.shrink_to_fit();
                    if (loaded)
                        m_engine.goLive();
                    m_state = loaded ? kLoaded : kLoadFailed;
                    break;
                }
            }
            early = true;
            EventSchedule::dropLateTaps(batch, m_engine.clock()());
            for (const EventSchedule::Kept& kept : batch)
                m_engine.playKept(kept.message);
        }
    }
    m_done.notify_all();
    if (!loaded)
        return;
    // What was played is to be heard; and there is a synth to keep now.
    if (early)
        m_keeper.wake();
    m_keeper.startHousekeeping();
}

std::string SoundFontReader::failure() const
{
    std::lock_guard lock(m_lock);
    return m_failure;
}

bool SoundFontReader::wait()
{
    std::unique_lock lock(m_lock);
    m_done.wait(lock, [this] { return m_state != kLoading; });
    return m_state == kLoaded;
}

void SoundFontReader::clearReadHook()
{
    if (g_beforeRead == &m_beforeRead)
        g_beforeRead = nullptr;
}
