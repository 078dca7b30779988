#!/bin/sh
# Renders the PNG icons from the scalable one; run after changing assets/icons/tindravel.svg
# and commit the result (the build does not need rsvg-convert).
set -eu
cd "$(dirname "$0")/../assets/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" tindravel.svg --output "tindravel-$size.png"
done
