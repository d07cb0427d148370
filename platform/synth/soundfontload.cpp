// The built-in synth's SoundFont: where it is looked for, and its read on a
// thread of its own, with what was sent meanwhile played once it is in.
#include "builtinsynth.h"
#include "fluidlog.h"
#include "fluidparts.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

std::vector<std::string> BuiltinSynthDevice::defaultSoundFontPaths()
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
// options' hook before each read.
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

void BuiltinSynthDevice::loadSoundFont()
{
    // Below the threads that put the window on the screen, which run
    // meanwhile: the first note only waits for what is left of the read.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    bool loaded, early = false;
    {
        std::lock_guard use(m_synthLock);
        m_fluid->synth = new_fluid_synth(m_fluid->settings);
        if (m_fluid->synth && m_options.beforeSoundFontRead) {
            g_beforeRead = &m_options.beforeSoundFontRead;
            if (fluid_sfloader_t* loader = new_fluid_defsfloader(m_fluid->settings)) {
                fluid_sfloader_set_callbacks(loader, openSoundFont, readSoundFont, seekSoundFont, tellSoundFont,
                                             closeSoundFont);
                fluid_synth_add_sfloader(m_fluid->synth, loader);
            }
        }
        loaded = m_fluid->synth && fluid_synth_sfload(m_fluid->synth, m_soundFontPath.c_str(), 1) != FLUID_FAILED;
        if (loaded)
            pinChannelPresets();
        const std::string why = takeFluidError();
        // What was sent during the read plays now, in order, before anything
        // sent after it: taken a batch at a time and played without the load
        // mutex, for an instrument change among it reads its samples, and a
        // sender meanwhile only adds to what is kept. The state changes under
        // the same lock as the senders look at it, once nothing is left.
        std::vector<MidiMessage> batch;
        for (;;) {
            {
                std::lock_guard lock(m_loadMutex);
                batch.clear();
                if (loaded)
                    batch.swap(m_early);
                if (batch.empty()) {
                    if (!loaded)
                        m_loadFailure = "SoundFont: " + m_soundFontPath + " could not be loaded"
                                        + (why.empty() ? std::string(".") : ": " + why + (why.back() == '.' ? "" : "."));
                    m_early.clear();
                    m_early.shrink_to_fit();
                    m_loadState = loaded ? kLoaded : kLoadFailed;
                    break;
                }
            }
            early = true;
            for (const MidiMessage& message : batch) {
                // However much was sent, none of it is dropped by FluidSynth:
                // a few steps of what sounds meanwhile go unheard instead.
                makeRoomUnheard();
                playHere(message);
            }
        }
    }
    m_loadDone.notify_all();
    if (loaded && early) {
        m_gate.wake();
        wakeOutput();
    }
}

std::string BuiltinSynthDevice::failureDetail() const
{
    std::lock_guard lock(m_loadMutex);
    return m_loadFailure;
}

bool BuiltinSynthDevice::waitForSoundFont()
{
    std::unique_lock lock(m_loadMutex);
    m_loadDone.wait(lock, [this] { return m_loadState != kLoading; });
    return m_loadState == kLoaded;
}

void BuiltinSynthDevice::clearReadHook()
{
    if (g_beforeRead == &m_options.beforeSoundFontRead)
        g_beforeRead = nullptr;
}
