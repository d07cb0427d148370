<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs" sourcelanguage="en">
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
        <translation>Použití: tonmira [VOLBA]...
Klaviatura o 37 klávesách na obrazovce, která hraje přes výstup MIDI:
první, který systém uvádí, pokud není zvolen jiný.

  -o, --output=VÝSTUP  hrát na VÝSTUP: jeho číslo nebo adresa sekvenceru
                       (128:0), jak je ukazuje --list-outputs, nebo část
                       jeho názvu bez ohledu na velikost písmen
  -l, --list-outputs   vypsat výstupy MIDI po pořadí a skončit
      --velocity=N     hrát každý tón se silou úhozu N, 1 až 127
                       (výchozí 127)
      --velocity-by-position
                       klávesa stisknutá myší nebo prstem zní tišeji, čím
                       výše je udeřena, a hlasitěji u svého spodního konce;
                       klávesy počítače ponechávají --velocity
      --channel=N      vysílat na kanálu MIDI N, 1 až 16 (výchozí 1;
                       kanál 10 hraje bicí General MIDI)
      --buffer=SNÍMKY  buffer vestavěného syntezátoru: 64, 128, 256 nebo
                       512 snímků při 48 kHz (1,3 až 10,7 ms), ponechaný
                       na jakémkoli počítači; bez volby 128, a po nějakou
                       dobu 256 tam, kde 128 dává výpadky
      --hold=REŽIM     co dělá Držet tóny a mezerník: classic (výchozí)
                       zadržuje note-off až do puštění; pedal ovládá
                       pedál držení (kontrolér 64) a posílá každý
                       note-off, jakmile se klávesa zvedne
      --keymap=MAPA    klávesy počítače: classic (výchozí, 25 kláves hraje
                       23 tónů), full (všech 37 kláves: Z až / a řada nad
                       nimi od C3, Q až ] a číslice od F4), nebo SOUBOR
                       řádků &apos;KLÁVESA TÓN&apos;, např. &apos;AD01 F4&apos; nebo &apos;q 65&apos;
      --reset-settings zapomenout nastavení uložená z dřívějších spuštění
                       (volby v nabídce) a začít s výchozími
      --help           zobrazit tuto nápovědu a skončit
      --version        zobrazit informace o verzi a skončit

Bez --output hraje první výstup: první port sekvenceru ALSA, který přijímá
MIDI (mimo Midi Through), jinak vestavěný syntezátor.

Při hraní: tažením držené klávesy nahoru nebo dolů ohnete její výšku (po
puštění se vrátí), nebo držte \ či Enter; kolečkem myši nad klávesami nebo
klávesami ` a A ubíráte či přidáváte modulaci; = a Backspace zeslabují a
zesilují sílu úhozu. Klávesy podle polohy jako na americké klávesnici.

Nabídka (kliknutí pravým tlačítkem mimo klávesy, klávesa Menu nebo
Shift+F10) nabízí tyto volby také a ukládá je do
$XDG_CONFIG_HOME/tonmira/tonmira.conf; volba zadaná zde má pro toto
spuštění přednost.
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
        <translation>Vstup MIDI: ovladač (klávesnice USB) rozsvítí klávesy, na které hraje,
a zní přes výstup na kanálu z --channel. Každý hardwarový vstup MIDI je
připojen při spuštění a při zapojení; jakýkoli program se může připojit
k portu „Tonmira input“ (aconnect, DAW).
  -i, --input=PORT     připojit jen PORT: jeho číslo nebo adresu (20:0),
                       jak je ukazuje --list-inputs, nebo část jeho
                       názvu; &apos;none&apos; nepřipojí nic
      --list-inputs    vypsat vstupy MIDI, které lze připojit, a skončit
      --input-channel=keep
                       předávat příchozí na jeho vlastních kanálech
                       (výchozí: přesunuto na --channel, aby je hrál
                       zvolený nástroj)
      --no-thru        jen rozsvěcet klávesy; nic z toho nehrát
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Výstup</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Žádný výstup</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Kanál</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(bicí)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>Síla ú&amp;hozu</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>Podle &amp;místa na klávese</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Buffer vestavěného syntezátoru</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automaticky</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 snímků (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Označení kláves</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>Žá&amp;dné</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Názvy tónů na klávesách &amp;C</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Všechny názvy tónů</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Klávesy &amp;počítače</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Křížky (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Béčka (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Zapamatovat nástroj a oktávu</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Držet tóny</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Klasický: note-off zadrženy až do puštění</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Pedál držení (kontrolér 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Mapa kláves</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Klasická: 25 kláves</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Úplná: všech 37 kláves</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Tento výstup MIDI už neexistuje:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>Webovou stránku výrobce nelze otevřít: žádný webový prohlížeč adresu nepřevzal. Nastavte výchozí prohlížeč (xdg-settings set default-web-browser NÁZEV.desktop) nebo otevřete %1 sami.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Upozornění</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Chyba</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informace</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Potvrzení</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Ve výstupu MIDI došlo k neočekávané chybě.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Výstupní zařízení MIDI s tímto číslem neexistuje.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Výstupní zařízení MIDI již používá jiný program.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>Výstupní port MIDI není otevřen.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Není k dispozici žádný ovladač výstupu MIDI.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Pro výstup MIDI není dost paměti.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Není k dispozici žádné výstupní zařízení MIDI.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Pro vestavěný syntezátor nebyl nalezen žádný SoundFont General MIDI: nainstalujte timgm6mb-soundfont nebo fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>SoundFont General MIDI nelze načíst: může být poškozený; přeinstalujte timgm6mb-soundfont nebo fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>Vestavěný syntezátor nenašel žádný zvukový výstup: spusťte PulseAudio nebo PipeWire (pipewire-pulse), nebo zpřístupněte zvukové zařízení ALSA či JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>Výstupní zařízení MIDI zprávu nepřijalo.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Výstupní zařízení MIDI nelze otevřít.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>Výstupní zařízení MIDI zmizelo. Tonmira na ně bude hrát znovu, jakmile se vrátí.</translation>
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
        <translation>O oktávu níž</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Střední oktáva</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>O oktávu výš</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Otevřít webovou stránku výrobce</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Nástroj</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Oktáva </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Držet tóny</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Zastavit vše</translation>
    </message>
</context>
</TS>
