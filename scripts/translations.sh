#!/usr/bin/env bash
# Brings the translations (translations/tonmira_*.ts) up to date with the
# texts in the code: new texts come in unfinished, texts gone are dropped.
# Edit a .ts with Qt Linguist (linguist-qt6) or any text editor afterwards.
#   bash scripts/translations.sh [LANGUAGE]   (de, pt_BR, ...; all without)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || { echo "translations.sh: install qt6-l10n-tools" >&2; exit 1; }
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(de fr es it pt_BR ru cs zh_CN ja)
for language in "${languages[@]}"; do
  "$lupdate" -no-obsolete -locations none -source-language en -target-language "$language" \
    MidiMain main platform/vcl platform/midi -ts "translations/tonmira_$language.ts"
done
