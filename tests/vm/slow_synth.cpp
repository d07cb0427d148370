// A synth on the sequencer that reads slowly: one event at a time, with a
// pause after each (2 ms unless told, in ms, as the argument). It prints
// each event as it takes it, as aseqdump does ("128:0 Note on 0, note 60,
// velocity 127"), and says when the kernel emptied its queue because a
// sender overflowed it. With --announce it also listens to the sequencer's
// announcements (system:announce), as bridges and synths with a port menu
// do, and prints them ("0:1 Client exit 129").
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
void quiet(const char*, int, const char*, int, const char*, ...) {}
} // namespace

int main(int argc, char** argv)
{
    double pause = 2.0;
    bool announce = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--announce") == 0)
            announce = true;
        else
            pause = std::atof(argv[i]);
    }
    snd_lib_error_set_handler(quiet);
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0) < 0) {
        std::fprintf(stderr, "slow_synth: no sequencer\n");
        return 1;
    }
    snd_seq_set_client_name(seq, "slow synth");
    const int port = snd_seq_create_simple_port(seq, "slow synth", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // One event a read: what it has not taken stays in the kernel's queue.
    if (port < 0 || snd_seq_set_input_buffer_size(seq, sizeof(snd_seq_event_t)) < 0) {
        std::fprintf(stderr, "slow_synth: the sequencer refused a port\n");
        return 1;
    }
    if (announce && snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        std::fprintf(stderr, "slow_synth: the sequencer's announcements cannot be had\n");
        return 1;
    }
    std::printf("Waiting for data at port %d:%d.\n", snd_seq_client_id(seq), port);
    std::fflush(stdout);
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int rc = snd_seq_event_input(seq, &event);
        if (rc == -ENOSPC) {
            std::printf("Overflow: the kernel emptied the queue\n");
        } else if (rc >= 0 && event) {
            const snd_seq_ev_note_t& n = event->data.note;
            const int source = event->source.client, from = event->source.port;
            switch (event->type) {
            case SND_SEQ_EVENT_NOTEON:
                std::printf("%d:%d Note on %d, note %d, velocity %d\n", source, from, n.channel, n.note, n.velocity);
                break;
            case SND_SEQ_EVENT_NOTEOFF:
                std::printf("%d:%d Note off %d, note %d, velocity %d\n", source, from, n.channel, n.note, n.velocity);
                break;
            case SND_SEQ_EVENT_PGMCHANGE:
                std::printf("%d:%d Program change %d, program %d\n", source, from, event->data.control.channel,
                            event->data.control.value);
                break;
            case SND_SEQ_EVENT_CLIENT_START:
            case SND_SEQ_EVENT_CLIENT_EXIT:
            case SND_SEQ_EVENT_CLIENT_CHANGE:
                std::printf("%d:%d Client %s %d\n", source, from,
                            event->type == SND_SEQ_EVENT_CLIENT_START  ? "start"
                            : event->type == SND_SEQ_EVENT_CLIENT_EXIT ? "exit"
                                                                       : "change",
                            event->data.addr.client);
                break;
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_EXIT:
            case SND_SEQ_EVENT_PORT_CHANGE:
                std::printf("%d:%d Port %s %d:%d\n", source, from,
                            event->type == SND_SEQ_EVENT_PORT_START  ? "start"
                            : event->type == SND_SEQ_EVENT_PORT_EXIT ? "exit"
                                                                     : "change",
                            event->data.addr.client, event->data.addr.port);
                break;
            case SND_SEQ_EVENT_PORT_SUBSCRIBED:
            case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
                const snd_seq_connect_t& c = event->data.connect;
                std::printf("%d:%d Port %s %d:%d -> %d:%d\n", source, from,
                            event->type == SND_SEQ_EVENT_PORT_SUBSCRIBED ? "subscribed" : "unsubscribed",
                            c.sender.client, c.sender.port, c.dest.client, c.dest.port);
                break;
            }
            default:
                break;
            }
        } else if (rc < 0 && rc != -EAGAIN && rc != -EINTR) {
            break;
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pause));
    }
    snd_seq_close(seq);
    return 0;
}
