#!/usr/bin/env bash
# Renders resources/icons/svg/*.svg to resources/icons/*.png at the size each
# drawing states. Needs rsvg-convert (Debian librsvg2-bin). The PNG files are
# checked in, so the build itself needs neither the tool nor this script.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
for svg in "$icons"/svg/*.svg; do
    rsvg-convert "$svg" -o "$icons/$(basename "$svg" .svg).png"
done
