<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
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
        <translation>Использование: tonmira [ПАРАМЕТР]...
Клавиатура фортепиано из 37 клавиш на экране, которая играет через выход
MIDI: первый из тех, что называет система, если не выбран другой.

  -o, --output=ВЫХОД   играть через ВЫХОД: его номер или адрес секвенсора
                       (128:0), как их показывает --list-outputs, или часть
                       его имени в любом регистре
  -l, --list-outputs   показать выходы MIDI по порядку и выйти
      --velocity=N     играть каждую ноту с силой нажатия N, от 1 до 127
                       (по умолчанию 127)
      --velocity-by-position
                       клавиша, нажатая мышью или пальцем, звучит тише,
                       чем выше по ней ударить, и громче у её нижнего
                       края; клавиши компьютера сохраняют --velocity
      --channel=N      передавать на канале MIDI N, от 1 до 16 (по
                       умолчанию 1; канал 10 играет ударные General MIDI)
      --buffer=КАДРЫ   буфер встроенного синтезатора: 64, 128, 256 или 512
                       кадров при 48 кГц (от 1,3 до 10,7 мс), сохраняется
                       при любой машине; без параметра 128, и на время 256,
                       где при 128 появляются пропуски
      --hold=РЕЖИМ     что делают «Удержание» и пробел: classic (по
                       умолчанию) задерживает note-off до отпускания;
                       pedal работает как педаль сустейна (контроллер 64)
                       и посылает note-off, как только клавиша поднята
      --keymap=КАРТА   клавиши компьютера: classic (по умолчанию, 25
                       клавиш играют 23 ноты), full (все 37 клавиш: от Z
                       до / и ряд над ними с C3, от Q до ] и цифры с F4)
                       или ФАЙЛ строк «КЛАВИША НОТА», например &apos;AD01 F4&apos;
                       или &apos;q 65&apos;
      --reset-settings забыть настройки, сохранённые с прошлых запусков
                       (выбор в меню), и начать с настроек по умолчанию
      --help           показать эту справку и выйти
      --version        показать версию и выйти

Без --output играет первый выход: первый порт секвенсора ALSA, который
принимает MIDI (кроме Midi Through), иначе встроенный синтезатор.

Во время игры: потяните нажатую клавишу вверх или вниз, чтобы изменить
высоту (она возвращается, когда её отпускают), или держите \ или Enter;
крутите колесо мыши над клавишами или нажимайте ` и A, чтобы ослабить или
усилить модуляцию; = и Backspace делают силу нажатия мягче или сильнее.
Клавиши по положению, как на американской клавиатуре.

Меню (щелчок правой кнопкой вне клавиш, клавиша Menu или Shift+F10) тоже
предлагает эти настройки и сохраняет их в
$XDG_CONFIG_HOME/tonmira/tonmira.conf; параметр, заданный здесь, имеет
преимущество над ними в этом запуске.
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
        <translation>MIDI-вход: контроллер (USB-клавиатура) подсвечивает клавиши, которые на
нём играют, и звучит через выход на канале --channel. Каждый аппаратный
MIDI-вход подключается при запуске и при подключении устройства; любая
программа может подключиться к порту «Tonmira input» (aconnect, DAW).
  -i, --input=ПОРТ     подключить только ПОРТ: его номер или адрес
                       (20:0), как их показывает --list-inputs, или
                       часть его имени; «none» не подключает ничего
      --list-inputs    перечислить MIDI-входы, которые можно
                       подключить, и выйти
      --input-channel=keep
                       передавать входящее на его собственных каналах
                       (по умолчанию: перенесено на --channel, чтобы
                       его играл выбранный инструмент)
      --no-thru        только подсвечивать клавиши; ничего не играть
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Выход</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Нет выходов</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Канал</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(ударные)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>&amp;Сила нажатия</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>По &amp;месту нажатия на клавише</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Буфер встроенного синтезатора</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Автоматически</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>Кадров: %1 (%2 мс)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Подписи на клавишах</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Нет</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Названия нот на клавишах &amp;C (до)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Все названия нот</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Клавиши &amp;компьютера</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Диезы (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Бемоли (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>&amp;Запоминать инструмент и октаву</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Удержание</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Классический: note-off задерживаются до отпускания</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Педаль сустейна (контроллер 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Раскладка клавиш</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Классическая: 25 клавиш</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Полная: все 37 клавиш</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Этого выхода MIDI больше нет:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>Не удалось открыть веб-страницу производителя: ни один браузер не принял адрес. Выберите браузер по умолчанию (xdg-settings set default-web-browser ИМЯ.desktop) или откройте %1 сами.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>В выходе MIDI произошла непредвиденная ошибка.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Устройства вывода MIDI с таким номером нет.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Устройство вывода MIDI уже занято другой программой.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>Порт вывода MIDI не открыт.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Нет доступного драйвера вывода MIDI.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Недостаточно памяти для вывода MIDI.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Нет доступного устройства вывода MIDI.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Для встроенного синтезатора не найден SoundFont General MIDI: установите timgm6mb-soundfont или fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Не удалось загрузить SoundFont General MIDI: возможно, он повреждён; переустановите timgm6mb-soundfont или fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>Встроенный синтезатор не нашёл аудиовыхода: запустите PulseAudio или PipeWire (pipewire-pulse) либо сделайте доступным аудиоустройство ALSA или JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>Устройство вывода MIDI не приняло сообщение.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Не удалось открыть устройство вывода MIDI.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>Устройство вывода MIDI пропало. Tonmira снова будет играть на нём, как только оно вернётся.</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>C</source>
        <translation>до </translation>
    </message>
    <message>
        <source>C sharp </source>
        <translation>до-диез </translation>
    </message>
    <message>
        <source>D</source>
        <translation>ре </translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>ре-диез </translation>
    </message>
    <message>
        <source>E</source>
        <translation>ми </translation>
    </message>
    <message>
        <source>F</source>
        <translation>фа </translation>
    </message>
    <message>
        <source>F sharp </source>
        <translation>фа-диез </translation>
    </message>
    <message>
        <source>G</source>
        <translation>соль </translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>соль-диез </translation>
    </message>
    <message>
        <source>A</source>
        <translation>ля </translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>ля-диез </translation>
    </message>
    <message>
        <source>B</source>
        <translation>си </translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Октава ниже</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Средняя октава</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Октава выше</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Открыть веб-страницу производителя</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Инструмент</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Октава </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Удержание</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Заглушить все</translation>
    </message>
</context>
</TS>
