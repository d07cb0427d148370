#include "soundfontcheck.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A SoundFont is a RIFF file of form "sfbk" whose chunk size matches the file.
// Checking this first gives a clear reason for a broken file, and keeps the
// fallback loaders from printing their own complaints about it.
std::string soundFontProblem(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "cannot be read";
    unsigned char head[12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (size == 0)
        return "is empty";
    if (got < sizeof head || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return "is not a SoundFont";
    const unsigned long riffSize = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<unsigned long>(head[7]) << 24);
    if (static_cast<unsigned long>(size) < riffSize + 8)
        return "is truncated";
    return {};
}
