#!/bin/sh
# Renders every SVG in this folder to its PNG one level up. Icons are 256 px and
# carry the "@256px" suffix; the program's own pictures keep their plain names.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for src in *.svg; do
    name=${src%.svg}
    case $name in
        vantric3splash_square) rsvg-convert -w 512 -h 512 -o "../$name.png" "$src" ;;
        vantric3*)             rsvg-convert -w 256 -h 256 -o "../$name.png" "$src" ;;
        *)                     rsvg-convert -w 256 -h 256 -o "../$name@256px.png" "$src" ;;
    esac
done
