<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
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
        <translation>用法：tonmira [选项]...
屏幕上的 37 键钢琴键盘，通过一个 MIDI 输出演奏：
除非另行选择，使用系统列出的第一个输出。

  -o, --output=输出    使用该输出演奏：可用 --list-outputs 显示的编号或
                       音序器地址（128:0），或名称的一部分（不区分大小写）
  -l, --list-outputs   按顺序列出 MIDI 输出后退出
      --velocity=N     以力度 N（1 到 127）演奏每个音符（默认 127）
      --velocity-by-position
                       用鼠标或手指按下的琴键，按得越靠上越轻，越靠近
                       下端越响；电脑按键仍使用 --velocity
      --channel=N      在 MIDI 通道 N（1 到 16）上发送（默认 1；
                       通道 10 演奏 General MIDI 鼓组）
      --buffer=帧数    内置合成器的缓冲区：48 kHz 下 64、128、256 或 512
                       帧（1.3 到 10.7 毫秒），无论机器如何都保持不变；
                       不指定时为 128，在 128 出现断音时暂时改为 256
      --hold=模式      “保持音符”和空格键的作用：classic（默认）在松开前
                       保留 note-off；pedal 作为延音踏板（控制器 64），
                       每个键抬起时即发送其 note-off
      --keymap=键位    电脑按键：classic（默认，25 个键演奏 23 个音），
                       full（全部 37 个键：Z 到 / 及其上一排从 C3 起，
                       Q 到 ] 及数字键从 F4 起），或由“键 音符”行组成的
                       文件，例如 &apos;AD01 F4&apos; 或 &apos;q 65&apos;
      --reset-settings 忘记之前运行保存的设置（菜单中的选择），
                       从默认值开始
      --help           显示此帮助并退出
      --version        显示版本信息并退出

不指定 --output 时使用第一个输出：第一个接受 MIDI 的 ALSA 音序器端口
（不含 Midi Through），否则使用内置合成器。

演奏时：按住琴键上下拖动可弯音（松开后回弹），或按住 \ 或 Enter；
在琴键上滚动鼠标滚轮，或按 ` 和 A，可减少或增加调制；
= 和 Backspace 使力度变弱或变强。按键按位置识别，与美式键盘相同。

菜单（在琴键以外右键单击、按菜单键或 Shift+F10）也提供这些选择，
并保存在 $XDG_CONFIG_HOME/tonmira/tonmira.conf 中；
此处给出的选项在本次运行中优先。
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
        <translation>MIDI 输入：控制器（USB 键盘）会点亮它弹奏的琴键，
并通过输出在 --channel 的通道上发声。每个硬件 MIDI
输入在启动时和插入时都会被连接；任何程序都可以
连接到端口“Tonmira input”（aconnect、DAW）。
  -i, --input=端口     只连接该端口：其编号或地址（20:0），
                       如 --list-inputs 所示，或其名称的一部分；
                       &apos;none&apos; 表示不连接任何端口
      --list-inputs    列出可连接的 MIDI 输入并退出
      --input-channel=keep
                       按其自身的通道传递输入内容
                       （默认：移到 --channel，以便由所选乐器演奏）
      --no-thru        只点亮琴键；不演奏任何内容
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>输出(&amp;O)</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>无输出</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>通道(&amp;C)</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(鼓)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>力度(&amp;V)</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>按琴键上的位置(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>内置合成器的缓冲区(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>自动(&amp;A)</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 帧（%2 毫秒）</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>琴键上的标签(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>无(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>仅 C 键的音名(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>所有音名(&amp;A)</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>电脑按键(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>升号 (C♯)(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>降号 (D♭)(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>记住乐器和八度(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>保持音符(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>经典：松开前保留 note-off(&amp;C)</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>延音踏板（控制器 64）(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>键位(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>经典：25 个键(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>完整：全部 37 个键(&amp;F)</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>该 MIDI 输出已不存在：</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>无法打开制造商的网页：没有网页浏览器接受该地址。请设置默认浏览器（xdg-settings set default-web-browser 名称.desktop），或自行打开 %1。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>MIDI 输出发生意外错误。</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>没有该编号的 MIDI 输出设备。</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>另一个程序正在使用该 MIDI 输出设备。</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>MIDI 输出端口未打开。</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>没有可用的 MIDI 输出驱动程序。</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>MIDI 输出的内存不足。</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>没有可用的 MIDI 输出设备。</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>未找到内置合成器所需的 General MIDI SoundFont：请安装 timgm6mb-soundfont 或 fluid-soundfont-gm。</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>无法加载 General MIDI SoundFont：它可能已损坏；请重新安装 timgm6mb-soundfont 或 fluid-soundfont-gm。</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>内置合成器找不到音频输出：请启动 PulseAudio 或 PipeWire（pipewire-pulse），或提供 ALSA 或 JACK 音频设备。</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>MIDI 输出设备未接受该消息。</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>无法打开 MIDI 输出设备。</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>MIDI 输出设备已消失。它一回来，Tonmira 就会重新在其上演奏。</translation>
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
        <translation>升 C </translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>升 D </translation>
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
        <translation>升 F </translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>升 G </translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>升 A </translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>降低八度</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>中间八度</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>升高八度</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>打开制造商的网页</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>乐器</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> 八度 </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>保持音符</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>停止所有音符</translation>
    </message>
</context>
</TS>
