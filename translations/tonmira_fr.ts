<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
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
        <translation>Utilisation : tonmira [OPTION]...
Un clavier de piano de 37 touches à l&apos;écran, qui joue sur une sortie MIDI :
la première que le système indique, sauf si une autre est choisie.

  -o, --output=SORTIE  jouer sur SORTIE : son numéro ou son adresse de
                       séquenceur (128:0) tels que --list-outputs les
                       montre, ou une partie de son nom, sans tenir compte
                       de la casse
  -l, --list-outputs   lister les sorties MIDI dans l&apos;ordre et quitter
      --velocity=N     jouer chaque note à la vélocité N, de 1 à 127
                       (127 par défaut)
      --velocity-by-position
                       une touche cliquée ou touchée sonne plus doucement
                       quand elle est frappée plus haut, plus fort près de
                       son extrémité basse ; les touches du clavier
                       d&apos;ordinateur gardent --velocity
      --channel=N      émettre sur le canal MIDI N, de 1 à 16 (1 par
                       défaut ; le 10 joue la batterie General MIDI)
      --buffer=TRAMES  le tampon du synthétiseur intégré : 64, 128, 256 ou
                       512 trames à 48 kHz (1,3 à 10,7 ms), gardé quelle
                       que soit la machine ; sans cette option 128, et 256
                       pendant un temps là où 128 donne des trous
      --hold=MODE      ce que font « Tenir notes » et la barre d&apos;espace :
                       classic (par défaut) retient les note-off jusqu&apos;au
                       relâchement ; pedal actionne une pédale de maintien
                       (contrôleur 64) et envoie chaque note-off quand sa
                       touche remonte
      --keymap=TABLE   les touches de l&apos;ordinateur : classic (par défaut,
                       25 touches jouent 23 notes), full (les 37 touches :
                       Z à / et la rangée au-dessus depuis C3, Q à ] et
                       les chiffres depuis F4), ou un FICHIER de lignes
                       « TOUCHE NOTE » comme &apos;AD01 F4&apos; ou &apos;q 65&apos;
      --reset-settings oublier les réglages gardés des lancements
                       précédents (les choix du menu) et repartir des
                       valeurs par défaut
      --help           afficher cette aide et quitter
      --version        afficher la version et quitter

Sans --output, la première sortie joue : le premier port du séquenceur ALSA
qui accepte le MIDI (hors Midi Through), sinon le synthétiseur intégré.

En jouant : faites glisser une touche tenue vers le haut ou le bas pour
infléchir sa hauteur (elle revient quand on la lâche), ou tenez \ ou
Entrée ; tournez la molette au-dessus des touches, ou appuyez sur ` et A,
pour moins ou plus de modulation ; = et Retour arrière rendent la vélocité
plus douce ou plus forte. Touches par position, comme sur un clavier
américain.

Le menu (un clic droit hors des touches, la touche Menu ou Maj+F10) offre
aussi ces choix et les garde dans $XDG_CONFIG_HOME/tonmira/tonmira.conf ;
une option donnée ici l&apos;emporte sur eux pour ce lancement.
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
        <translation>Entrée MIDI : un contrôleur (un clavier USB) allume les touches qu&apos;il
joue et sonne par la sortie sur le canal de --channel. Chaque entrée
MIDI matérielle est connectée au démarrage et quand on la branche ;
tout programme peut se connecter au port « Tonmira input » (aconnect,
une station audio).
  -i, --input=PORT     ne connecter que PORT : son numéro ou son adresse
                       (20:0) tels que --list-inputs les montre, ou une
                       partie de son nom ; « none » ne connecte rien
      --list-inputs    lister les entrées MIDI que l&apos;on peut connecter,
                       puis quitter
      --input-channel=keep
                       transmettre ce qui arrive sur ses propres canaux
                       (par défaut : déplacé sur --channel, pour que
                       l&apos;instrument choisi le joue)
      --no-thru        seulement allumer les touches ; ne rien en jouer
</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Output</source>
        <translation>&amp;Sortie</translation>
    </message>
    <message>
        <source>No output</source>
        <translation>Aucune sortie</translation>
    </message>
    <message>
        <source>&amp;Channel</source>
        <translation>&amp;Canal</translation>
    </message>
    <message>
        <source>(drums)</source>
        <translation>(batterie)</translation>
    </message>
    <message>
        <source>&amp;Velocity</source>
        <translation>&amp;Vélocité</translation>
    </message>
    <message>
        <source>By &amp;position on the key</source>
        <translation>Selon la &amp;position sur la touche</translation>
    </message>
    <message>
        <source>&amp;Buffer of the built-in synthesizer</source>
        <translation>&amp;Tampon du synthétiseur intégré</translation>
    </message>
    <message>
        <source>&amp;Automatic</source>
        <translation>&amp;Automatique</translation>
    </message>
    <message>
        <source>%1 frames (%2 ms)</source>
        <translation>%1 trames (%2 ms)</translation>
    </message>
    <message>
        <source>&amp;Labels on the keys</source>
        <translation>&amp;Étiquettes des touches</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Aucune</translation>
    </message>
    <message>
        <source>&amp;C keys&apos; note names</source>
        <translation>Noms des notes sur les touches &amp;C (do)</translation>
    </message>
    <message>
        <source>&amp;All note names</source>
        <translation>&amp;Tous les noms des notes</translation>
    </message>
    <message>
        <source>Computer &amp;keys</source>
        <translation>Touches du &amp;clavier d’ordinateur</translation>
    </message>
    <message>
        <source>&amp;Sharps (C♯)</source>
        <translation>&amp;Dièses (C♯)</translation>
    </message>
    <message>
        <source>&amp;Flats (D♭)</source>
        <translation>&amp;Bémols (D♭)</translation>
    </message>
    <message>
        <source>&amp;Remember instrument and octave</source>
        <translation>Mémoriser l’&amp;instrument et l’octave</translation>
    </message>
    <message>
        <source>&amp;Hold Notes</source>
        <translation>&amp;Tenir notes</translation>
    </message>
    <message>
        <source>&amp;Classic: note-offs held back until let go</source>
        <translation>&amp;Classique : note-off retenus jusqu’au relâchement</translation>
    </message>
    <message>
        <source>Sustain &amp;pedal (controller 64)</source>
        <translation>&amp;Pédale de maintien (contrôleur 64)</translation>
    </message>
    <message>
        <source>&amp;Key map</source>
        <translation>&amp;Disposition des touches</translation>
    </message>
    <message>
        <source>&amp;Classic: 25 keys</source>
        <translation>&amp;Classique : 25 touches</translation>
    </message>
    <message>
        <source>&amp;Full: all 37 keys</source>
        <translation>&amp;Complète : les 37 touches</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>That MIDI output is no longer there:</source>
        <translation>Cette sortie MIDI n’existe plus :</translation>
    </message>
    <message>
        <source>The maker&apos;s web page could not be opened: no web browser took the address. Set a default browser (xdg-settings set default-web-browser NAME.desktop) or open %1 yourself.</source>
        <translation>La page web du fabricant n’a pas pu être ouverte : aucun navigateur web n’a pris l’adresse. Choisissez un navigateur par défaut (xdg-settings set default-web-browser NOM.desktop) ou ouvrez %1 vous-même.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>An unexpected error occurred in the MIDI output.</source>
        <translation>Une erreur inattendue s’est produite dans la sortie MIDI.</translation>
    </message>
    <message>
        <source>There is no MIDI output device with that number.</source>
        <translation>Il n’y a pas de périphérique de sortie MIDI portant ce numéro.</translation>
    </message>
    <message>
        <source>The MIDI output device is already in use by another program.</source>
        <translation>Le périphérique de sortie MIDI est déjà utilisé par un autre programme.</translation>
    </message>
    <message>
        <source>The MIDI output port is not open.</source>
        <translation>Le port de sortie MIDI n’est pas ouvert.</translation>
    </message>
    <message>
        <source>No MIDI output driver is available.</source>
        <translation>Aucun pilote de sortie MIDI n’est disponible.</translation>
    </message>
    <message>
        <source>There is not enough memory for the MIDI output.</source>
        <translation>Il n’y a pas assez de mémoire pour la sortie MIDI.</translation>
    </message>
    <message>
        <source>No MIDI output device is available.</source>
        <translation>Aucun périphérique de sortie MIDI n’est disponible.</translation>
    </message>
    <message>
        <source>No General MIDI SoundFont was found for the built-in synthesizer: install timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>Aucune SoundFont General MIDI n’a été trouvée pour le synthétiseur intégré : installez timgm6mb-soundfont ou fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The General MIDI SoundFont could not be loaded: it may be damaged; reinstall timgm6mb-soundfont or fluid-soundfont-gm.</source>
        <translation>La SoundFont General MIDI n’a pas pu être chargée : elle est peut-être endommagée ; réinstallez timgm6mb-soundfont ou fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>The built-in synthesizer found no audio output: start PulseAudio or PipeWire (pipewire-pulse), or make an ALSA or JACK audio device available.</source>
        <translation>Le synthétiseur intégré n’a trouvé aucune sortie audio : démarrez PulseAudio ou PipeWire (pipewire-pulse), ou rendez disponible un périphérique audio ALSA ou JACK.</translation>
    </message>
    <message>
        <source>The MIDI output device did not accept the message.</source>
        <translation>Le périphérique de sortie MIDI n’a pas accepté le message.</translation>
    </message>
    <message>
        <source>The MIDI output device could not be opened.</source>
        <translation>Le périphérique de sortie MIDI n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>The MIDI output device has gone away. Tonmira plays it again as soon as it is back.</source>
        <translation>Le périphérique de sortie MIDI a disparu. Tonmira joue à nouveau dessus dès qu’il revient.</translation>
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
        <translation>do dièse </translation>
    </message>
    <message>
        <source>D</source>
        <translation>ré </translation>
    </message>
    <message>
        <source>D sharp </source>
        <translation>ré dièse </translation>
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
        <translation>fa dièse </translation>
    </message>
    <message>
        <source>G</source>
        <translation>sol </translation>
    </message>
    <message>
        <source>G sharp </source>
        <translation>sol dièse </translation>
    </message>
    <message>
        <source>A</source>
        <translation>la </translation>
    </message>
    <message>
        <source>A sharp </source>
        <translation>la dièse </translation>
    </message>
    <message>
        <source>B</source>
        <translation>si </translation>
    </message>
    <message>
        <source>Octave down</source>
        <translation>Octave inférieure</translation>
    </message>
    <message>
        <source>Middle octave</source>
        <translation>Octave du milieu</translation>
    </message>
    <message>
        <source>Octave up</source>
        <translation>Octave supérieure</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web page</source>
        <translation>Ouvrir la page web du fabricant</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source> Octave </source>
        <translation> Octave </translation>
    </message>
    <message>
        <source>Hold Notes</source>
        <translation>Tenir notes</translation>
    </message>
    <message>
        <source>Stop All Notes</source>
        <translation>Tout arrêter</translation>
    </message>
</context>
</TS>
