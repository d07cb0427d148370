<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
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
        <translation>使い方: tonmira [オプション]...
画面上の 37 鍵のピアノ鍵盤で、MIDI 出力を通して演奏します。
ほかを選ばない限り、システムが最初に挙げる出力を使います。

  -o, --output=出力    指定の出力で演奏する: --list-outputs が示す番号か
                       シーケンサーのアドレス (128:0)、または名前の一部
                       (大文字と小文字は区別しない)
  -l, --list-outputs   MIDI 出力を順に一覧表示して終了する
      --velocity=N     すべての音をベロシティ N (1〜127) で鳴らす
                       (既定値 127)
      --velocity-by-position
                       マウスや指で押した鍵盤は、上の方を押すほど弱く、
                       下端に近いほど強く鳴る。パソコンのキーは
                       --velocity のまま
      --channel=N      MIDI チャンネル N (1〜16) で送信する (既定値 1。
                       10 は General MIDI のドラム)
      --buffer=フレーム数 内蔵シンセサイザーのバッファー: 48 kHz で 64、
                       128、256、512 フレーム (1.3〜10.7 ms)。マシンに
                       かかわらず保持される。指定しなければ 128 で、128 で
                       音が途切れる場合はしばらく 256
      --hold=モード    「音を保持」とスペースキーの動作: classic (既定) は
                       離すまでノートオフを保留する。pedal はサステイン
                       ペダル (コントローラー 64) として働き、キーが
                       上がるたびにそのノートオフを送る
      --keymap=配列    パソコンのキー: classic (既定、25 キーで 23 音)、
                       full (37 鍵すべて: Z〜/ とその上の列が C3 から、
                       Q〜] と数字キーが F4 から)、または &apos;AD01 F4&apos; や
                       &apos;q 65&apos; のような「キー 音」の行からなるファイル
      --reset-settings 以前の実行で保存した設定 (メニューでの選択) を
                       忘れ、既定値から始める
      --help           このヘルプを表示して終了する
      --version        バージョン情報を表示して終了する

--output がなければ最初の出力で演奏します: MIDI を受け付ける最初の ALSA
シーケンサーのポート (Midi Through を除く)、なければ内蔵シンセサイザー。

演奏中: 押している鍵盤を上下にドラッグするとピッチベンド (離すと戻る)。
\ か Enter を押し続けても同じ。鍵盤の上でマウスホイールを回すか ` と A
でモジュレーションを減らす・増やす。= と Backspace でベロシティを弱く・
強くする。キーは米国配列と同じ位置で判定する。

メニュー (鍵盤の外での右クリック、メニューキー、Shift+F10) でもこれらを
選べ、$XDG_CONFIG_HOME/tonmira/tonmira.conf に保存されます。ここで指定した
オプションは、その実行ではそれらより優先されます。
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
        <translation>MIDI 入力：コントローラー（USB キーボード）が弾いた鍵盤を光らせ、
出力から --channel のチャンネルで鳴らします。ハードウェアの MIDI
入力はすべて起動時と接続時につながります。どのプログラムも
ポート「Tonmira input」に接続できます（aconnect、DAW）。
  -i, --input=ポート   そのポートだけを接続：番号またはアドレス
                       （20:0、--list-inputs の表示どおり）、
                       または名前の一部。&apos;none&apos; は何も接続しない
      --list-inputs    接続できる MIDI 入力を一覧して終了
      --input-channel=keep
                       入力をそれ自身のチャンネルのまま渡す
                       （既定：--channel に移し、選んだ楽器で鳴らす）
      --no-thru        鍵盤を光らせるだけで、何も鳴らさない
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>出力(&amp;O)</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>出力なし</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>チャンネル(&amp;C)</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(ドラム)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>ベロシティ(&amp;V)</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>鍵盤上の位置で決める(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>内蔵シンセサイザーのバッファー(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>自動(&amp;A)</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 フレーム (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>鍵盤のラベル(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>なし(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>C の鍵盤の音名(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>すべての音名(&amp;A)</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>パソコンのキー(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>シャープ (C♯)(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>フラット (D♭)(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>音色とオクターブを記憶(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>音を保持(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>クラシック: 離すまでノートオフを保留(&amp;C)</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>サステインペダル (コントローラー 64)(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>キー配列(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>クラシック: 25 キー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>フル: 37 鍵すべて(&amp;F)</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>その MIDI 出力はもうありません:</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>製造元のウェブページを開けませんでした。アドレスを受け取るウェブブラウザーがありません。既定のブラウザーを設定する (xdg-settings set default-web-browser 名前.desktop) か、%1 をご自分で開いてください。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>MIDI 出力で予期しないエラーが起きました。</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>その番号の MIDI 出力デバイスはありません。</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>MIDI 出力デバイスはすでに別のプログラムが使っています。</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>MIDI 出力ポートが開いていません。</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>使える MIDI 出力ドライバーがありません。</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>MIDI 出力に必要なメモリーが足りません。</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>使える MIDI 出力デバイスがありません。</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>内蔵シンセサイザー用の General MIDI SoundFont が見つかりません。timgm6mb-soundfont か fluid-soundfont-gm をインストールしてください。</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>General MIDI SoundFont を読み込めませんでした。壊れている可能性があります。timgm6mb-soundfont か fluid-soundfont-gm を再インストールしてください。</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>内蔵シンセサイザーの音声出力が見つかりません。PulseAudio か PipeWire (pipewire-pulse) を起動するか、ALSA か JACK の音声デバイスを使えるようにしてください。</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>MIDI 出力デバイスがメッセージを受け付けませんでした。</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>MIDI 出力デバイスを開けませんでした。</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>MIDI 出力デバイスがなくなりました。戻りしだい、Tonmira はまたそこで演奏します。</translation>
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
        <translation>C シャープ </translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>D シャープ </translation>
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
        <translation>F シャープ </translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>G シャープ </translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>A シャープ </translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>1 オクターブ下</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>中央のオクターブ</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>1 オクターブ上</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>製造元のウェブページを開く</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>音色</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> オクターブ </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>音を保持</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>全音停止</translation>
    </message>
</context>
</TS>
