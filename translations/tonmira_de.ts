<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Help</name>
    <message>
        <source>Usage: tonmira [OPTION]...
A 37-key piano keyboard on screen that plays through a MIDI output:
the first one the system lists unless another is chosen.

  -o, --output=OUTPUT  play OUTPUT: its number or sequencer address
                       (128:0) as --list-outputs shows them, or a part
                       of its name in any case
  -l, --list-outputs   list the MIDI outputs in order and exit
      --velocity=N     play every note at velocity N, 1 to 127
                       (default 127)
      --velocity-by-position
                       a key clicked or touched sounds softer the
                       farther up it is struck, louder near its
                       lower end; the computer keys keep --velocity
      --channel=N      send on MIDI channel N, 1 to 16 (default 1;
                       10 plays General MIDI drums)
      --buffer=FRAMES  the built-in synthesizer&apos;s buffer: 64, 128, 256
                       or 512 frames at 48 kHz (1.3 to 10.7 ms), kept
                       whatever the machine; without it 128, and 256
                       for a while where 128 gives gaps
      --hold=HOLD      what Hold Notes and the space bar do: classic
                       (the default) keeps the note-offs back until
                       let go; pedal works a sustain pedal (controller
                       64) and sends each note-off as its key goes up
      --keymap=MAP     the computer keys: classic (the default, 25 keys
                       play 23 notes), full (all 37 keys: Z to / and
                       the row above from C3, Q to ] and the digits
                       from F4), or a FILE of lines &apos;KEY NOTE&apos; such as
                       &apos;AD01 F4&apos; or &apos;q 65&apos;
      --reset-settings forget the settings kept from earlier runs (the
                       menu&apos;s choices) and start from the defaults
      --help           display this help and exit
      --version        output version information and exit

Without --output the first output plays: the first ALSA sequencer
port that accepts MIDI (leaving out Midi Through), else the built-in
synthesizer.

While playing: drag a held key up or down to bend it (it springs back
when let go), or hold \ or Enter; turn the mouse wheel over the keys,
or press ` and A, for less or more modulation; = and Backspace step the
velocity softer and louder. Keys by position, as on a US keyboard.

The menu (a right click outside the keys, the Menu key or Shift+F10)
offers these choices too, and keeps them in
$XDG_CONFIG_HOME/tonmira/tonmira.conf; an option given here wins over
them for that run.
</source>
        <translation>Aufruf: tonmira [OPTION]...
Eine Klaviertastatur mit 37 Tasten auf dem Bildschirm, die über einen
MIDI-Ausgang spielt: den ersten, den das System nennt, sofern kein
anderer gewählt ist.

  -o, --output=AUSGANG AUSGANG spielen: seine Nummer oder Sequenzer-Adresse
                       (128:0), wie --list-outputs sie zeigt, oder ein Teil
                       seines Namens, gleich in welcher Schreibung
  -l, --list-outputs   die MIDI-Ausgänge der Reihe nach zeigen und beenden
      --velocity=N     jede Note mit Anschlagstärke N spielen, 1 bis 127
                       (Vorgabe 127)
      --velocity-by-position
                       eine angeklickte oder berührte Taste klingt leiser,
                       je weiter oben sie getroffen wird, und lauter nahe
                       ihrem unteren Ende; die Computertasten behalten
                       --velocity
      --channel=N      auf MIDI-Kanal N senden, 1 bis 16 (Vorgabe 1;
                       10 spielt General-MIDI-Schlagzeug)
      --buffer=FRAMES  der Puffer des eingebauten Synthesizers: 64, 128,
                       256 oder 512 Frames bei 48 kHz (1,3 bis 10,7 ms),
                       gleich was der Rechner schafft; ohne die Option 128,
                       und eine Weile 256, wo 128 Lücken gibt
      --hold=HALTEN    was Halten und die Leertaste tun: classic (die
                       Vorgabe) hält die Note-offs zurück, bis losgelassen
                       wird; pedal bedient ein Haltepedal (Controller 64)
                       und sendet jedes Note-off, sobald seine Taste
                       hochgeht
      --keymap=BELEGUNG die Computertasten: classic (die Vorgabe, 25 Tasten
                       spielen 23 Noten), full (alle 37 Tasten: Z bis / und
                       die Reihe darüber ab C3, Q bis ] und die Ziffern ab
                       F4) oder eine DATEI mit Zeilen &apos;TASTE NOTE&apos; wie
                       &apos;AD01 F4&apos; oder &apos;q 65&apos;
      --reset-settings die aus früheren Läufen behaltenen Einstellungen
                       (die Wahl im Menü) vergessen und mit den Vorgaben
                       beginnen
      --help           diese Hilfe zeigen und beenden
      --version        die Versionsangabe zeigen und beenden

Ohne --output spielt der erste Ausgang: der erste ALSA-Sequenzer-Port, der
MIDI annimmt (außer Midi Through), sonst der eingebaute Synthesizer.

Beim Spielen: eine gehaltene Taste nach oben oder unten ziehen, um ihre
Tonhöhe zu biegen (sie federt beim Loslassen zurück), oder \ oder Eingabe
halten; das Mausrad über den Tasten drehen oder ` und A drücken für weniger
oder mehr Modulation; = und Rücktaste machen die Anschlagstärke leiser und
lauter. Tasten nach ihrer Lage, wie auf einer US-Tastatur.

Das Menü (ein Rechtsklick außerhalb der Tasten, die Menütaste oder
Umschalt+F10) bietet diese Wahl auch und behält sie in
$XDG_CONFIG_HOME/tonmira/tonmira.conf; eine hier gegebene Option gilt für
diesen Lauf vor ihnen.
</translation>
    </message>
    <message>
        <source>MIDI in: a controller (a USB keyboard) lights the keys it plays and
sounds through the output on the channel of --channel. Every hardware MIDI
input is connected at start and when plugged in; any program may
connect to the port &quot;Tonmira input&quot; (aconnect, a DAW).
  -i, --input=PORT     connect only PORT: its number or address
                       (20:0) as --list-inputs shows them, or a part
                       of its name; &apos;none&apos; connects nothing
      --list-inputs    list the MIDI inputs one may connect and exit
      --input-channel=keep
                       pass what comes in on its own channels
                       (default: moved to --channel, so that the
                       instrument chosen plays it)
      --no-thru        only light the keys; play nothing of it
</source>
        <translation>MIDI-Eingang: ein Controller (eine USB-Tastatur) lässt die Tasten, die er
spielt, aufleuchten und klingt über den Ausgang auf dem Kanal von
--channel. Jeder MIDI-Eingang der Hardware wird beim Start und beim
Einstecken verbunden; jedes Programm kann sich mit dem Port
&quot;Tonmira input&quot; verbinden (aconnect, eine DAW).
  -i, --input=PORT     nur PORT verbinden: seine Nummer oder Adresse
                       (20:0), wie --list-inputs sie zeigt, oder ein
                       Teil seines Namens; &apos;none&apos; verbindet nichts
      --list-inputs    die MIDI-Eingänge auflisten, die man verbinden
                       kann, und beenden
      --input-channel=keep
                       was hereinkommt, auf seinen eigenen Kanälen
                       weitergeben (Vorgabe: auf --channel verlegt,
                       damit das gewählte Instrument es spielt)
      --no-thru        nur die Tasten leuchten lassen; nichts davon spielen
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Ausgang</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Kein Ausgang</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Kanal</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(Schlagzeug)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>An&amp;schlagstärke</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>Nach &amp;Position auf der Taste</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Puffer des eingebauten Synthesizers</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automatisch</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 Frames (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Beschriftung der Tasten</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Keine</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Notennamen der &amp;C-Tasten</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Alle Notennamen</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>&amp;Computertasten</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Kreuz-Vorzeichen (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;B-Vorzeichen (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Instrument und Oktave merken</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Halten</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Klassisch: Note-offs bis zum Loslassen zurückgehalten</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>Halte&amp;pedal (Controller 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Tastenbelegung</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Klassisch: 25 Tasten</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Voll: alle 37 Tasten</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Dieser MIDI-Ausgang ist nicht mehr vorhanden:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>Die Webseite des Herstellers konnte nicht geöffnet werden: Kein Webbrowser hat die Adresse angenommen. Legen Sie einen Standardbrowser fest (xdg-settings set default-web-browser NAME.desktop) oder öffnen Sie %1 selbst.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Im MIDI-Ausgang ist ein unerwarteter Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Es gibt kein MIDI-Ausgabegerät mit dieser Nummer.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Das MIDI-Ausgabegerät wird bereits von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>Der MIDI-Ausgangsport ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Es ist kein MIDI-Ausgabetreiber verfügbar.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Für den MIDI-Ausgang ist nicht genug Speicher vorhanden.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Es ist kein MIDI-Ausgabegerät verfügbar.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Für den eingebauten Synthesizer wurde keine General-MIDI-SoundFont gefunden: Installieren Sie timgm6mb-soundfont oder fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Die General-MIDI-SoundFont konnte nicht geladen werden: Sie ist womöglich beschädigt; installieren Sie timgm6mb-soundfont oder fluid-soundfont-gm neu.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>Der eingebaute Synthesizer hat keine Audioausgabe gefunden: Starten Sie PulseAudio oder PipeWire (pipewire-pulse), oder stellen Sie ein ALSA- oder JACK-Audiogerät bereit.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>Das MIDI-Ausgabegerät hat die Nachricht nicht angenommen.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Das MIDI-Ausgabegerät konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>Das MIDI-Ausgabegerät ist verschwunden. Tonmira spielt wieder darauf, sobald es zurück ist.</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>C sharp </source>
        <translation>Cis </translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>Dis </translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>F sharp </source>
        <translation>Fis </translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>Gis </translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>Ais </translation>
    </message>
    <message>
        <source>B</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Oktave tiefer</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Mittlere Oktave</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Oktave höher</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Webseite des Herstellers öffnen</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Oktave </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Halten</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Alle Noten aus</translation>
    </message>
</context>
</TS>
