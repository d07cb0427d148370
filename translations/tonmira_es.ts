<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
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
        <translation>Uso: tonmira [OPCIÓN]...
Un teclado de piano de 37 teclas en pantalla que suena por una salida MIDI:
la primera que indica el sistema, salvo que se elija otra.

  -o, --output=SALIDA  tocar por SALIDA: su número o su dirección del
                       secuenciador (128:0) tal como los muestra
                       --list-outputs, o una parte de su nombre, sin
                       distinguir mayúsculas
  -l, --list-outputs   listar las salidas MIDI en orden y salir
      --velocity=N     tocar cada nota con velocidad N, de 1 a 127
                       (por omisión 127)
      --velocity-by-position
                       una tecla pulsada con el ratón o el dedo suena más
                       suave cuanto más arriba se toca, y más fuerte cerca
                       de su extremo inferior; las teclas del ordenador
                       mantienen --velocity
      --channel=N      enviar por el canal MIDI N, de 1 a 16 (por omisión
                       1; el 10 toca la batería General MIDI)
      --buffer=MUESTRAS el búfer del sintetizador integrado: 64, 128, 256
                       o 512 muestras a 48 kHz (1,3 a 10,7 ms), se mantiene
                       sea cual sea el equipo; sin la opción 128, y 256
                       durante un tiempo donde 128 produce cortes
      --hold=MODO      qué hacen Sostener y la barra espaciadora: classic
                       (por omisión) retiene los note-off hasta soltar;
                       pedal acciona un pedal de sostenido (controlador
                       64) y envía cada note-off al levantar su tecla
      --keymap=MAPA    las teclas del ordenador: classic (por omisión, 25
                       teclas tocan 23 notas), full (las 37 teclas: Z a /
                       y la fila de encima desde C3, Q a ] y los dígitos
                       desde F4), o un ARCHIVO de líneas &apos;TECLA NOTA&apos; como
                       &apos;AD01 F4&apos; o &apos;q 65&apos;
      --reset-settings olvidar los ajustes guardados de ejecuciones
                       anteriores (lo elegido en el menú) y empezar con los
                       valores por omisión
      --help           mostrar esta ayuda y salir
      --version        mostrar la versión y salir

Sin --output suena la primera salida: el primer puerto del secuenciador ALSA
que acepta MIDI (sin contar Midi Through); si no hay, el sintetizador
integrado.

Al tocar: arrastre una tecla pulsada hacia arriba o hacia abajo para
inflexionar su altura (vuelve al soltarla), o mantenga \ o Intro; gire la
rueda del ratón sobre las teclas, o pulse ` y A, para menos o más
modulación; = y Retroceso hacen la velocidad más suave o más fuerte. Teclas
por posición, como en un teclado estadounidense.

El menú (un clic derecho fuera de las teclas, la tecla Menú o Mayús+F10)
también ofrece estas opciones y las guarda en
$XDG_CONFIG_HOME/tonmira/tonmira.conf; una opción dada aquí prevalece sobre
ellas en esa ejecución.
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
        <translation>Entrada MIDI: un controlador (un teclado USB) ilumina las teclas que toca
y suena por la salida en el canal de --channel. Cada entrada MIDI de
hardware se conecta al inicio y al enchufarla; cualquier programa puede
conectarse al puerto &quot;Tonmira input&quot; (aconnect, una DAW).
  -i, --input=PUERTO   conectar solo PUERTO: su número o dirección
                       (20:0) tal como los muestra --list-inputs, o una
                       parte de su nombre; &apos;none&apos; no conecta nada
      --list-inputs    listar las entradas MIDI que se pueden conectar
                       y salir
      --input-channel=keep
                       pasar lo que llega en sus propios canales
                       (por defecto: movido a --channel, para que lo
                       toque el instrumento elegido)
      --no-thru        solo iluminar las teclas; no tocar nada de ello
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Salida</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Ninguna salida</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Canal</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(batería)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>&amp;Velocidad</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>Según la &amp;posición en la tecla</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Búfer del sintetizador integrado</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automático</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 muestras (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Etiquetas en las teclas</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Ninguna</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Nombres de las notas en las teclas &amp;C (do)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Todos los nombres de las notas</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Teclas del &amp;ordenador</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Sostenidos (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Bemoles (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Recordar instrumento y octava</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Sostener</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Clásico: note-off retenidos hasta soltar</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Pedal de sostenido (controlador 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Mapa de teclas</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Clásico: 25 teclas</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Completo: las 37 teclas</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Esa salida MIDI ya no está disponible:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>No se pudo abrir la página web del fabricante: ningún navegador aceptó la dirección. Elija un navegador predeterminado (xdg-settings set default-web-browser NOMBRE.desktop) o abra %1 usted mismo.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Se produjo un error inesperado en la salida MIDI.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>No hay ningún dispositivo de salida MIDI con ese número.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Otro programa ya está usando el dispositivo de salida MIDI.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>El puerto de salida MIDI no está abierto.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>No hay ningún controlador de salida MIDI disponible.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>No hay memoria suficiente para la salida MIDI.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>No hay ningún dispositivo de salida MIDI disponible.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>No se encontró ninguna SoundFont General MIDI para el sintetizador integrado: instale timgm6mb-soundfont o fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>No se pudo cargar la SoundFont General MIDI: puede estar dañada; reinstale timgm6mb-soundfont o fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>El sintetizador integrado no encontró ninguna salida de audio: inicie PulseAudio o PipeWire (pipewire-pulse), o deje disponible un dispositivo de audio ALSA o JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>El dispositivo de salida MIDI no aceptó el mensaje.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>No se pudo abrir el dispositivo de salida MIDI.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>El dispositivo de salida MIDI ha desaparecido. Tonmira vuelve a tocar en él en cuanto regrese.</translation>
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
        <translation>do sostenido </translation>
    </message>
    <message>
        <source>D</source>
        <translation>re </translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>re sostenido </translation>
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
        <translation>fa sostenido </translation>
    </message>
    <message>
        <source>G</source>
        <translation>sol </translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>sol sostenido </translation>
    </message>
    <message>
        <source>A</source>
        <translation>la </translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>la sostenido </translation>
    </message>
    <message>
        <source>B</source>
        <translation>si </translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Octava abajo</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Octava central</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Octava arriba</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Abrir la página web del fabricante</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrumento</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Octava </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Sostener</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Parar todo</translation>
    </message>
</context>
</TS>
