// Apart from sequencer.cpp: the kernel's own sequencer header and ALSA's
// library declare the same structures.
#include "sequencerroom.h"

#include <sound/asequencer.h>
#include <sys/ioctl.h>

int sequencerInputRoom(int fd, int client, int* size)
{
    snd_seq_client_pool pool{};
    pool.client = client;
    if (fd < 0 || ::ioctl(fd, SNDRV_SEQ_IOCTL_GET_CLIENT_POOL, &pool) < 0 || pool.input_pool <= 0)
        return -1;
    if (size)
        *size = pool.input_pool;
    return pool.input_free;
}
