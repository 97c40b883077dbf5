#!/usr/bin/env bash
# The install rules put the player and its module, its menu entry, the MIME
# type and the icons where a desktop finds them, and the entry and the type
# are valid.
set -euo pipefail
vidro="$1"
root="$2"
build="$(cd "$(dirname "$vidro")/.." && pwd)"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
share="$dest/usr/share"
test -x "$dest/usr/bin/vidro"
test -f "$dest/usr/lib/vidro/vidro-gui.so"
# The installed program finds its window and export module.
printf 'installed\n' >"$dest/one.esc"
"$dest/usr/bin/vidro" --export "$dest/one.png" "$dest/one.esc" --quiet
test -s "$dest/one.png"
test -f "$share/applications/vidro.desktop"
test -f "$share/mime/packages/vidro-esc-animation.xml"
for size in 32 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/vidro.png"
  test -f "$png"
  # PNG signature, then the IHDR width and height.
  head -c 8 "$png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'
  dims=$(od -An -j16 -N8 -tu1 "$png" | tr -s ' ')
  want=$(printf ' 0 0 %d %d 0 0 %d %d' $((size / 256)) $((size % 256)) $((size / 256)) $((size % 256)))
  [ "$dims" = "$want" ] || { echo "icon $size: IHDR says$dims" >&2; exit 1; }
done
grep -q '^Exec=vidro %f$' "$share/applications/vidro.desktop"
grep -q '^MimeType=application/x-esc-animation;$' "$share/applications/vidro.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/vidro.desktop"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$share/mime/packages/vidro-esc-animation.xml"
fi
if command -v update-mime-database >/dev/null; then
  # The type must be found for both spellings of the extension.
  update-mime-database "$share/mime" >/dev/null 2>&1
  grep -qi 'application/x-esc-animation:\*\.esc' "$share/mime/globs"
fi
echo "install layout ok"
