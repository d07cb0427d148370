#!/usr/bin/python3
# Drives a mutter session the way a remote-desktop client does: one session
# of mutter's RemoteDesktop interface joined to a ScreenCast of the primary
# monitor. Reads one command a line on stdin and answers each with "ok" (or
# "error: ...") once mutter has taken it:
#   move X Y            the pointer to X Y of the monitor
#   button down|up      the left button
#   key CODE down|up    a key by its evdev code
#   shot FILE           one frame of the cast, as raw RGB, into FILE
#   record FILE         every frame of the cast from now on into FILE, one
#                       after another, until "stop"
#   stop
# Prints "ready W H" first, W x H the cast's size. Mutter ends the session
# when this process goes.
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

BTN_LEFT = 0x110


def call(bus, path, interface, method, args=None, reply='()'):
    return bus.call_sync('org.gnome.Mutter.' + interface.split('.')[0], path,
                         'org.gnome.Mutter.' + interface, method, args,
                         GLib.VariantType.new(reply), Gio.DBusCallFlags.NONE, 10000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    desktop = call(bus, '/org/gnome/Mutter/RemoteDesktop', 'RemoteDesktop', 'CreateSession',
                   reply='(o)').unpack()[0]
    session_id = bus.call_sync('org.gnome.Mutter.RemoteDesktop', desktop,
                               'org.freedesktop.DBus.Properties', 'Get',
                               GLib.Variant('(ss)', ('org.gnome.Mutter.RemoteDesktop.Session', 'SessionId')),
                               GLib.VariantType.new('(v)'), Gio.DBusCallFlags.NONE, 10000,
                               None).unpack()[0]
    cast = call(bus, '/org/gnome/Mutter/ScreenCast', 'ScreenCast', 'CreateSession',
                GLib.Variant('(a{sv})', ({'remote-desktop-session-id': GLib.Variant('s', session_id)},)),
                reply='(o)').unpack()[0]
    # An empty connector is the primary monitor.
    stream = bus.call_sync('org.gnome.Mutter.ScreenCast', cast, 'org.gnome.Mutter.ScreenCast.Session',
                           'RecordMonitor', GLib.Variant('(sa{sv})', ('', {})),
                           GLib.VariantType.new('(o)'), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]

    loop = GLib.MainLoop()
    node = []

    def stream_added(_bus, _sender, _path, _iface, _signal, params):
        node.append(params.unpack()[0])
        loop.quit()

    bus.signal_subscribe('org.gnome.Mutter.ScreenCast', 'org.gnome.Mutter.ScreenCast.Stream',
                         'PipeWireStreamAdded', stream, None, Gio.DBusSignalFlags.NONE, stream_added)
    call(bus, desktop, 'RemoteDesktop.Session', 'Start')
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if not node:
        print('error: the screen cast did not start', flush=True)
        return 1
    params = bus.call_sync('org.gnome.Mutter.ScreenCast', stream, 'org.freedesktop.DBus.Properties', 'Get',
                           GLib.Variant('(ss)', ('org.gnome.Mutter.ScreenCast.Stream', 'Parameters')),
                           GLib.VariantType.new('(v)'), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    width, height = params['size']
    print(f'ready {width} {height}', flush=True)

    def session(method, args):
        call(bus, desktop, 'RemoteDesktop.Session', method, args)

    def frames(path, count):
        # A cast sends frames as the screen changes; the first one a new
        # consumer gets is the screen as it is.
        return ['gst-launch-1.0', '-q', '-e', 'pipewiresrc', f'path={node[0]}', 'always-copy=true']\
            + ([f'num-buffers={count}'] if count else [])\
            + ['!', 'videoconvert', '!', f'video/x-raw,format=RGB,width={width},height={height}',
               '!', 'filesink', f'location={path}']

    recorder = None

    for line in sys.stdin:
        words = line.split()
        try:
            if words[:1] == ['move'] and len(words) == 3:
                session('NotifyPointerMotionAbsolute',
                        GLib.Variant('(sdd)', (stream, float(words[1]), float(words[2]))))
            elif words[:1] == ['button'] and len(words) == 2:
                session('NotifyPointerButton', GLib.Variant('(ib)', (BTN_LEFT, words[1] == 'down')))
            elif words[:1] == ['key'] and len(words) == 3:
                session('NotifyKeyboardKeycode', GLib.Variant('(ub)', (int(words[1]), words[2] == 'down')))
            elif words[:1] == ['shot'] and len(words) == 2:
                subprocess.run(frames(words[1], 1), check=True, timeout=15, stdout=subprocess.DEVNULL)
            elif words[:1] == ['record'] and len(words) == 2 and not recorder:
                recorder = subprocess.Popen(frames(words[1], 0), stdout=subprocess.DEVNULL)
                # Answered once the screen as it is has come.
                frame = width * height * 3
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and recorder.poll() is None:
                    if os.path.exists(words[1]) and os.path.getsize(words[1]) >= frame:
                        break
                    time.sleep(0.05)
                else:
                    raise subprocess.SubprocessError('the recording did not start')
            elif words[:1] == ['stop'] and recorder:
                recorder.send_signal(signal.SIGINT)
                recorder.wait(timeout=10)
                recorder = None
            else:
                print(f'error: unknown command "{line.strip()}"', flush=True)
                continue
        except (GLib.Error, subprocess.SubprocessError, ValueError) as error:
            print(f'error: {error}', flush=True)
            continue
        print('ok', flush=True)
    call(bus, desktop, 'RemoteDesktop.Session', 'Stop')
    return 0


if __name__ == '__main__':
    sys.exit(main())
