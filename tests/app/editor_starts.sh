#!/bin/sh
# Starts the real editor in a fresh home with a library of two presets and lets it run for a
# few seconds (`timeout` ends it: exit 124; a crash or an early exit gives any other status).
# Then the settings and the library must be where the README says, the library whole.
editor="$1"
rm -rf "$HOME" && mkdir -p "$HOME" || exit 1
library="$XDG_DATA_HOME/Zembra Instruments/Velkora Editor/presets/Velkora.json"
settings="$XDG_CONFIG_HOME/Zembra Instruments/Velkora Editor.conf"
mkdir -p "$(dirname "$library")"
printf '{ "Preset_000": { "Preset_Name": "First" }, "Preset_001": { "Preset_Name": "Second" } }\n' >"$library"

timeout -s TERM 10 "$editor"
status=$?
[ $status -eq 124 ] || { echo "the editor ended with $status"; exit 1; }
[ -f "$settings" ] || { echo "no settings at $settings"; exit 1; }
grep -q '^selectedPreset=0$' "$settings" || { echo "preset 0 is not the selected one"; cat "$settings"; exit 1; }
grep -q '"Preset_Name": "First"' "$library" && grep -q '"Preset_Name": "Second"' "$library" \
    || { echo "the library lost its presets"; exit 1; }
echo "the editor ran; settings in $settings, library in $library"
