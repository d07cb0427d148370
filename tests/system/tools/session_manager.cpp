// A desktop session manager for the system tests: it speaks the X session
// management protocol (XSMP, libSM) as the session managers of X desktops do,
// on a socket of its own. It prints the address to give clients in
// SESSION_MANAGER, then lines about what happens ("registered", "saved",
// "closed"). The line "end" on stdin ends the session as logging out does:
// every client is asked to save itself for a shutdown, and once it has, it
// is told to die.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A client is here from newClient until it closes or its connection breaks; "end" asks exactly
// these to save.
std::vector<SmsConn> g_clients;
// Filled by closeConnection, which runs inside IceProcessMessages on the very connection it is
// about, so the closing itself is left to the main loop.
std::vector<IceConn> g_toClose; // clients that said goodbye

// The flush matters when stdout is a pipe: stdio would otherwise hold the lines back, and a test
// waiting for one would hang.
void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// The previous id is dropped unread, so a client that asks to resume gets a fresh id like a new
// one. Both strings belong to this callback and are freed here, the new one only after the reply
// is sent.
Status registerClient(SmsConn conn, SmPointer, char* previousId)
{
    char* id = SmsGenerateClientID(conn);
    const Status ok = SmsRegisterClientReply(conn, id);
    std::free(id);
    std::free(previousId);
    say("registered");
    return ok;
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn); // a client may ask before it saves; it is let
}
void interactDone(SmsConn, SmPointer, Bool cancel)
{
    say(cancel ? "shutdown cancelled" : "interacted");
}
// What the client asked for is ignored: it is told to do a local save, with no shutdown and no
// interaction.
void saveYourselfRequest(SmsConn conn, SmPointer, int, Bool, int, Bool, Bool)
{
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
}
// Granted at once, without waiting for the other clients to finish their first phase.
void phase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}
// A failed save is reported but does not hold up the ending: the client is told to die either way.
void saveYourselfDone(SmsConn conn, SmPointer, Bool success)
{
    say(success ? "saved" : "save failed");
    SmsDie(conn);
    say("told to die");
}
// The ICE connection has to be fetched before SmsCleanUp, which frees conn. It outlives the
// session object and waits in g_toClose.
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
        if (*it == conn) {
            g_clients.erase(it);
            break;
        }
    g_toClose.push_back(SmsGetIceConnection(conn));
    SmsCleanUp(conn);
}
// The callback owns the array and each property in it. Nothing is kept, which is why getProperties
// answers with an empty list.
void setProperties(SmsConn, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

// libSM looks only at the callbacks named in the mask, so a handler added below needs its bit
// there too. A nonzero return accepts the client.
Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
          | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
          | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
          | SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveYourselfRequest;
    cb->save_yourself_phase2_request.callback = phase2Request;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    g_clients.push_back(conn);
    return 1;
}

// Clients of this test's own session on this machine need no authorisation.
Bool anyLocalHost(char*)
{
    return True;
}

} // namespace

int main()
{
    char error[256] = "";
    // This registers XSMP with libICE, so it comes before listening: a client's protocol setup
    // needs it to reach newClient.
    if (!SmsInitialize("tonmira-tests", "1", newClient, nullptr, anyLocalHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listening = nullptr;
    if (!IceListenForConnections(&count, &listening, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    // ICE asks about the host for the connection itself, separately from the check given to
    // SmsInitialize for the session protocol.
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listening[i], anyLocalHost);
    char* address = IceComposeNetworkIdList(count, listening);
    say(address);
    std::free(address);

    std::vector<IceConn> connections;
    bool ended = false;
    for (;;) {
        // Built anew each turn because the connections change. With two listeners, stdin is entry
        // 0, the listeners 1 and 2, and the first connection 3.
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listening[i]), POLLIN, 0});
        for (IceConn c : connections)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        // A closed pipe may report only POLLHUP; fgets then returns null and the loop ends.
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char line[64] = "";
            if (!std::fgets(line, sizeof line, stdin))
                break;
            // The flag keeps a second "end" from asking for another save.
            if (std::strncmp(line, "end", 3) == 0 && !ended) {
                ended = true;
                for (SmsConn client : g_clients)
                    SmsSaveYourself(client, SmSaveLocal, True, SmInteractStyleAny, False);
                say("ending the session");
            }
        }
        for (int i = 0; i < count; ++i)
            if (fds[1 + i].revents & POLLIN) {
                IceAcceptStatus status;
                if (IceConn c = IceAcceptConnection(listening[i], &status)) {
                    // Until the ICE handshake is through, nothing else.
                    IceConnectStatus state = IceConnectPending;
                    while ((state = IceConnectionStatus(c)) == IceConnectPending)
                        if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError)
                            break;
                    // An I/O error in the handshake leaves the state pending, so that connection
                    // is closed here along with the rejected ones.
                    if (state == IceConnectAccepted)
                        connections.push_back(c);
                    else
                        IceCloseConnection(c);
                }
            }
        std::vector<IceConn> open;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            IceConn c = connections[i];
            const pollfd& p = fds[1 + count + i];
            // The callbacks above run inside this call, so g_toClose may have grown by the time it
            // is read below.
            const bool failed = (p.revents & (POLLIN | POLLHUP | POLLERR))
                             && IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError;
            bool said = false;
            for (IceConn gone : g_toClose)
                said = said || gone == c;
            if (said) {
                // Without negotiation the close happens at once instead of asking the other side
                // first. The session object is already gone by now.
                IceSetShutdownNegotiation(c, False);
                IceCloseConnection(c);
                say("closed");
                continue;
            }
            if (failed) {
                // A client gone without saying goodbye.
                for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
                    if (SmsGetIceConnection(*it) == c) {
                        // Here no closeConnection ran, so the session object is released now,
                        // before the ICE connection under it.
                        SmsCleanUp(*it);
                        g_clients.erase(it);
                        break;
                    }
                IceSetShutdownNegotiation(c, False);
                IceCloseConnection(c);
                say("closed");
                continue;
            }
            if (IceConnectionStatus(c) == IceConnectAccepted)
                open.push_back(c);
        }
        connections = open;
        // The pointers in it are dead now; a later connection allocated at the same address would
        // be taken for one that said goodbye.
        g_toClose.clear();
    }
    IceFreeListenObjs(count, listening);
    return 0;
}
