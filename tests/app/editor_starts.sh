#!/bin/sh
# Starts the real editor in a fresh home with a library of two presets. Once it has written its
# settings it must still be running (a crash or an early exit fails), and the settings and the
# library must be where the README says, the library whole, its first preset the selected one.
editor="$1"
rm -rf "$HOME" && mkdir -p "$HOME" || exit 1
library="$XDG_DATA_HOME/Zembra Instruments/Velkora Editor/presets/Velkora.json"
settings="$XDG_CONFIG_HOME/Zembra Instruments/Velkora Editor.conf"
mkdir -p "$(dirname "$library")"
printf '{ "Preset_000": { "Preset_Name": "First" }, "Preset_001": { "Preset_Name": "Second" } }\n' >"$library"

"$editor" &
pid=$!
waited=0
# The settings file can appear half-way through the start (with the folder only); the selected
# preset is written once the library is loaded.
while ! grep -q '^selectedPreset=' "$settings" 2>/dev/null && [ $waited -lt 600 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
sleep 2
if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    echo "the editor ended early with $?"
    exit 1
fi
kill -TERM $pid
wait $pid
[ -s "$settings" ] || { echo "no settings at $settings"; exit 1; }
grep -q '^selectedPreset=0$' "$settings" || { echo "preset 0 is not the selected one"; cat "$settings"; exit 1; }
grep -q '"Preset_Name": "First"' "$library" && grep -q '"Preset_Name": "Second"' "$library" \
    || { echo "the library lost its presets"; exit 1; }
echo "the editor ran; settings in $settings, library in $library"
