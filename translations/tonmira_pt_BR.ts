<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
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
        <translation>Uso: tonmira [OPÇÃO]...
Um teclado de piano de 37 teclas na tela que toca por uma saída MIDI: a
primeira que o sistema lista, a menos que outra seja escolhida.

  -o, --output=SAÍDA   tocar em SAÍDA: seu número ou endereço do
                       sequenciador (128:0) como --list-outputs os mostra,
                       ou uma parte do seu nome, sem diferenciar maiúsculas
  -l, --list-outputs   listar as saídas MIDI em ordem e sair
      --velocity=N     tocar cada nota com velocidade N, de 1 a 127
                       (padrão 127)
      --velocity-by-position
                       uma tecla clicada ou tocada soa mais suave quanto
                       mais acima é tocada, e mais forte perto da sua ponta
                       inferior; as teclas do computador mantêm --velocity
      --channel=N      enviar no canal MIDI N, de 1 a 16 (padrão 1; o 10
                       toca a bateria General MIDI)
      --buffer=QUADROS o buffer do sintetizador embutido: 64, 128, 256 ou
                       512 quadros a 48 kHz (1,3 a 10,7 ms), mantido seja
                       qual for a máquina; sem a opção 128, e 256 por um
                       tempo onde 128 dá falhas
      --hold=MODO      o que Sustentar e a barra de espaço fazem: classic
                       (padrão) segura os note-off até soltar; pedal
                       aciona um pedal de sustentação (controlador 64) e
                       envia cada note-off quando sua tecla sobe
      --keymap=MAPA    as teclas do computador: classic (padrão, 25 teclas
                       tocam 23 notas), full (as 37 teclas: Z a / e a
                       fileira acima a partir de C3, Q a ] e os dígitos a
                       partir de F4), ou um ARQUIVO de linhas &apos;TECLA NOTA&apos;
                       como &apos;AD01 F4&apos; ou &apos;q 65&apos;
      --reset-settings esquecer as configurações guardadas de execuções
                       anteriores (as escolhas do menu) e começar com os
                       valores padrão
      --help           mostrar esta ajuda e sair
      --version        mostrar a versão e sair

Sem --output toca a primeira saída: a primeira porta do sequenciador ALSA
que aceita MIDI (exceto Midi Through); senão, o sintetizador embutido.

Ao tocar: arraste uma tecla pressionada para cima ou para baixo para
curvar a afinação (ela volta ao soltar), ou segure \ ou Enter; gire a roda
do mouse sobre as teclas, ou pressione ` e A, para menos ou mais
modulação; = e Backspace deixam a velocidade mais suave ou mais forte.
Teclas pela posição, como num teclado americano.

O menu (um clique direito fora das teclas, a tecla Menu ou Shift+F10)
também oferece essas escolhas e as guarda em
$XDG_CONFIG_HOME/tonmira/tonmira.conf; uma opção dada aqui prevalece sobre
elas nessa execução.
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
        <translation>Entrada MIDI: um controlador (um teclado USB) acende as teclas que toca e
soa pela saída no canal de --channel. Cada entrada MIDI de hardware é
conectada ao iniciar e ao ser plugada; qualquer programa pode se conectar
à porta &quot;Tonmira input&quot; (aconnect, uma DAW).
  -i, --input=PORTA    conectar só PORTA: seu número ou endereço (20:0)
                       como --list-inputs os mostra, ou parte do seu
                       nome; &apos;none&apos; não conecta nada
      --list-inputs    listar as entradas MIDI que se pode conectar e
                       sair
      --input-channel=keep
                       passar o que chega nos seus próprios canais
                       (padrão: movido para --channel, para que o
                       instrumento escolhido o toque)
      --no-thru        só acender as teclas; não tocar nada disso
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Saída</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Nenhuma saída</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Canal</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(bateria)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>&amp;Velocidade</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>Pela &amp;posição na tecla</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Buffer do sintetizador embutido</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automático</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 quadros (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Rótulos nas teclas</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Nenhum</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Nomes das notas nas teclas &amp;C (dó)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Todos os nomes das notas</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Teclas do &amp;computador</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Sustenidos (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Bemóis (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Lembrar instrumento e oitava</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>Su&amp;stentar</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Clássico: note-off retidos até soltar</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Pedal de sustentação (controlador 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Mapa de teclas</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Clássico: 25 teclas</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Completo: todas as 37 teclas</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Essa saída MIDI não existe mais:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>Não foi possível abrir a página do fabricante: nenhum navegador aceitou o endereço. Defina um navegador padrão (xdg-settings set default-web-browser NOME.desktop) ou abra %1 manualmente.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informação</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Ocorreu um erro inesperado na saída MIDI.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Não há dispositivo de saída MIDI com esse número.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>O dispositivo de saída MIDI já está em uso por outro programa.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>A porta de saída MIDI não está aberta.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Nenhum driver de saída MIDI está disponível.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Não há memória suficiente para a saída MIDI.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Nenhum dispositivo de saída MIDI está disponível.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Nenhuma SoundFont General MIDI foi encontrada para o sintetizador embutido: instale timgm6mb-soundfont ou fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Não foi possível carregar a SoundFont General MIDI: ela pode estar danificada; reinstale timgm6mb-soundfont ou fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>O sintetizador embutido não encontrou saída de áudio: inicie o PulseAudio ou o PipeWire (pipewire-pulse), ou disponibilize um dispositivo de áudio ALSA ou JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>O dispositivo de saída MIDI não aceitou a mensagem.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Não foi possível abrir o dispositivo de saída MIDI.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>O dispositivo de saída MIDI sumiu. O Tonmira volta a tocar nele assim que ele voltar.</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>C</source>
        <translation>dó </translation>
    </message>
    <message>
        <source>C sharp </source>
        <translation>dó sustenido </translation>
    </message>
    <message>
        <source>D</source>
        <translation>ré </translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>ré sustenido </translation>
    </message>
    <message>
        <source>E</source>
        <translation>mi </translation>
    </message>
    <message>
        <source>F</source>
        <translation>fá </translation>
    </message>
    <message>
        <source>F sharp </source>
        <translation>fá sustenido </translation>
    </message>
    <message>
        <source>G</source>
        <translation>sol </translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>sol sustenido </translation>
    </message>
    <message>
        <source>A</source>
        <translation>lá </translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>lá sustenido </translation>
    </message>
    <message>
        <source>B</source>
        <translation>si </translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Oitava abaixo</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Oitava central</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Oitava acima</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Abrir a página do fabricante</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrumento</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Oitava </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Sustentar</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Parar tudo</translation>
    </message>
</context>
</TS>
