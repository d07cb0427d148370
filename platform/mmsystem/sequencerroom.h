// How much room a client of the sequencer has for events sent to it, asked
// of the kernel directly: ALSA's library asks only of a client's own.
#pragma once

/// The free cells of `client`'s input queue, through the sequencer opened as
/// `fd`; -1 when it is not known (a kernel client, which has no such queue,
/// or a sequencer that does not say); with the queue's whole size in `size`.
int sequencerInputRoom(int fd, int client, int* size = nullptr);
