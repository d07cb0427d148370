<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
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
        <translation>Uso: tonmira [OPZIONE]...
Una tastiera di pianoforte di 37 tasti sullo schermo che suona attraverso
un&apos;uscita MIDI: la prima indicata dal sistema, se non se ne sceglie
un&apos;altra.

  -o, --output=USCITA  suona su USCITA: il suo numero o il suo indirizzo del
                       sequencer (128:0) come li mostra --list-outputs, o
                       una parte del suo nome, senza distinguere maiuscole
  -l, --list-outputs   elenca le uscite MIDI in ordine ed esce
      --velocity=N     suona ogni nota con velocity N, da 1 a 127
                       (predefinita 127)
      --velocity-by-position
                       un tasto cliccato o toccato suona più piano quanto
                       più in alto viene colpito, più forte vicino alla sua
                       estremità inferiore; i tasti del computer mantengono
                       --velocity
      --channel=N      trasmette sul canale MIDI N, da 1 a 16 (predefinito
                       1; il 10 suona la batteria General MIDI)
      --buffer=CAMPIONI il buffer del sintetizzatore integrato: 64, 128,
                       256 o 512 campioni a 48 kHz (da 1,3 a 10,7 ms),
                       mantenuto qualunque sia la macchina; senza l&apos;opzione
                       128, e 256 per un po&apos; dove 128 dà interruzioni
      --hold=MODO      cosa fanno Tieni note e la barra spaziatrice:
                       classic (predefinito) trattiene i note-off finché
                       non si rilascia; pedal aziona un pedale di
                       risonanza (controller 64) e invia ogni note-off
                       quando il suo tasto si alza
      --keymap=MAPPA   i tasti del computer: classic (predefinita, 25 tasti
                       suonano 23 note), full (tutti i 37 tasti: da Z a / e
                       la fila sopra da C3, da Q a ] e le cifre da F4), o
                       un FILE di righe &apos;TASTO NOTA&apos; come &apos;AD01 F4&apos; o &apos;q 65&apos;
      --reset-settings dimentica le impostazioni conservate dalle
                       esecuzioni precedenti (le scelte del menu) e riparte
                       dai valori predefiniti
      --help           mostra questo aiuto ed esce
      --version        mostra la versione ed esce

Senza --output suona la prima uscita: la prima porta del sequencer ALSA che
accetta MIDI (escluso Midi Through), altrimenti il sintetizzatore integrato.

Mentre suoni: trascina un tasto premuto in su o in giù per piegarne
l&apos;intonazione (torna indietro al rilascio), o tieni premuto \ o Invio; gira
la rotellina del mouse sopra i tasti, o premi ` e A, per meno o più
modulazione; = e Backspace rendono la velocity più morbida o più forte.
Tasti per posizione, come su una tastiera statunitense.

Il menu (un clic destro fuori dai tasti, il tasto Menu o Maiusc+F10) offre
anche queste scelte e le conserva in $XDG_CONFIG_HOME/tonmira/tonmira.conf;
un&apos;opzione data qui prevale su di esse per quell&apos;esecuzione.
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
        <translation>Ingresso MIDI: un controller (una tastiera USB) illumina i tasti che suona
e suona attraverso l&apos;uscita sul canale di --channel. Ogni ingresso MIDI
hardware viene collegato all&apos;avvio e quando viene inserito; qualsiasi
programma può collegarsi alla porta &quot;Tonmira input&quot; (aconnect, una DAW).
  -i, --input=PORTA    collegare solo PORTA: il suo numero o indirizzo
                       (20:0) come li mostra --list-inputs, o una parte
                       del suo nome; &apos;none&apos; non collega nulla
      --list-inputs    elencare gli ingressi MIDI collegabili e uscire
      --input-channel=keep
                       inoltrare ciò che arriva sui suoi canali
                       (predefinito: spostato su --channel, perché lo
                       suoni lo strumento scelto)
      --no-thru        solo illuminare i tasti; non suonarne nulla
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Uscita</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Nessuna uscita</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Canale</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(batteria)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>&amp;Velocità</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>In base alla &amp;posizione sul tasto</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Buffer del sintetizzatore integrato</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automatico</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 campioni (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Etichette sui tasti</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Nessuna</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Nomi delle note sui tasti &amp;C (do)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Tutti i nomi delle note</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Tasti del &amp;computer</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Diesis (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Bemolle (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Ricorda strumento e ottava</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Tieni note</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Classico: note-off trattenuti fino al rilascio</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Pedale di risonanza (controller 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Mappa dei tasti</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Classica: 25 tasti</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Completa: tutti i 37 tasti</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Quell’uscita MIDI non c’è più:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>Impossibile aprire la pagina web del produttore: nessun browser ha accettato l’indirizzo. Imposta un browser predefinito (xdg-settings set default-web-browser NOME.desktop) oppure apri %1 manualmente.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avviso</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informazione</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Si è verificato un errore imprevisto nell’uscita MIDI.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Non esiste alcun dispositivo di uscita MIDI con quel numero.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Il dispositivo di uscita MIDI è già in uso da parte di un altro programma.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>La porta di uscita MIDI non è aperta.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Nessun driver di uscita MIDI disponibile.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Memoria insufficiente per l’uscita MIDI.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Nessun dispositivo di uscita MIDI disponibile.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Non è stato trovato alcun SoundFont General MIDI per il sintetizzatore integrato: installa timgm6mb-soundfont o fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Impossibile caricare il SoundFont General MIDI: potrebbe essere danneggiato; reinstalla timgm6mb-soundfont o fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>Il sintetizzatore integrato non ha trovato alcuna uscita audio: avvia PulseAudio o PipeWire (pipewire-pulse), oppure rendi disponibile un dispositivo audio ALSA o JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>Il dispositivo di uscita MIDI non ha accettato il messaggio.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Impossibile aprire il dispositivo di uscita MIDI.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>Il dispositivo di uscita MIDI è scomparso. Tonmira torna a suonarlo appena è di nuovo presente.</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>C</source>
        <translation>do </translation>
    </message>
    <message>
        <source>C sharp </source>
        <translation>do diesis </translation>
    </message>
    <message>
        <source>D</source>
        <translation>re </translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>re diesis </translation>
    </message>
    <message>
        <source>E</source>
        <translation>mi </translation>
    </message>
    <message>
        <source>F</source>
        <translation>fa </translation>
    </message>
    <message>
        <source>F sharp </source>
        <translation>fa diesis </translation>
    </message>
    <message>
        <source>G</source>
        <translation>sol </translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>sol diesis </translation>
    </message>
    <message>
        <source>A</source>
        <translation>la </translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>la diesis </translation>
    </message>
    <message>
        <source>B</source>
        <translation>si </translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Ottava sotto</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Ottava centrale</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Ottava sopra</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Apri la pagina web del produttore</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Strumento</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Ottava </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Tieni note</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Ferma tutto</translation>
    </message>
</context>
</TS>
