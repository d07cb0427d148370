#include "synthmoduleloader.h"

#include <midi/midiresult.h>
#include <midi/synthmodule.h>

#include <atomic>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<int> g_bufferFrames{0};
// The module's second entry, once it is loaded.
std::atomic<LastNoteOnHeard> g_lastNoteOnHeard{nullptr};

// The built-in synthesizer, loaded from its module when it is opened (on the
// thread that opens it), so that the program starts without FluidSynth and
// the audio servers' libraries. The module is looked for only beside the
// program's own directory and where it is installed, never on a search path
// or in the working directory.
class BuiltinSynthModule : public MidiDevice {
public:
    std::string name() const override { return kBuiltinSynthName; }

    std::uint32_t open(std::string& detail) override
    {
        if (!m_synth) {
            const NewBuiltinSynth make = factory(detail);
            if (!make)
                return MIDIERR_OPENFAILED;
            m_synth.reset(make(g_bufferFrames));
        }
        return m_synth->open(detail);
    }

    std::uint32_t send(const MidiMessage& message) override
    {
        return m_synth ? m_synth->send(message) : MMSYSERR_INVALHANDLE;
    }

    void close() override
    {
        if (m_synth)
            m_synth->close();
    }

    std::string failureDetail() const override { return m_synth ? m_synth->failureDetail() : std::string(); }

private:
    // Loaded once and kept: the synth's threads and libraries live on to the
    // end of the process.
    static NewBuiltinSynth factory(std::string& detail)
    {
        static std::mutex mutex;
        static NewBuiltinSynth make = nullptr;
        static std::string failure;
        std::lock_guard lock(mutex);
        if (make || !failure.empty()) {
            detail = failure;
            return make;
        }
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        const std::vector<std::string> paths = synthModulePaths(n > 0 ? std::string(self, std::size_t(n)) : "");
        std::string tried;
        for (const std::string& path : paths) {
            if (::access(path.c_str(), R_OK) != 0)
                continue;
            if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                make = reinterpret_cast<NewBuiltinSynth>(::dlsym(module, kNewBuiltinSynthSymbol));
                g_lastNoteOnHeard = reinterpret_cast<LastNoteOnHeard>(::dlsym(module, kLastNoteOnHeardSymbol));
                if (make)
                    return make;
                tried = path + ": no " + kNewBuiltinSynthSymbol;
            } else {
                const char* why = ::dlerror();
                tried = why ? why : path;
            }
            break;
        }
        failure = "The built-in synthesizer's module could not be loaded: "
                + (tried.empty() ? paths.front() + " is missing" : tried) + ".";
        detail = failure;
        return nullptr;
    }

    std::unique_ptr<MidiDevice> m_synth;
};

} // namespace

std::vector<std::string> synthModulePaths(const std::string& executable)
{
    std::vector<std::string> paths;
    if (executable.starts_with('/')) {
        const std::string dir = executable.substr(0, executable.rfind('/') + 1);
        for (const char* under : kSynthModuleDirs)
            paths.push_back(dir + under + "/" + kSynthModuleFile);
    }
    paths.push_back(std::string(TONMIRA_SYNTH_MODULE_DIR) + "/" + kSynthModuleFile);
    return paths;
}

bool builtinSynthLastNoteOnHeard(std::int64_t& stampNs, std::int64_t& heardNs)
{
    const LastNoteOnHeard query = g_lastNoteOnHeard.load();
    return query && query(&stampNs, &heardNs);
}

void setBuiltinSynthBuffer(int frames)
{
    g_bufferFrames = frames;
}

std::unique_ptr<MidiDevice> makeBuiltinSynthModule()
{
    return std::make_unique<BuiltinSynthModule>();
}
