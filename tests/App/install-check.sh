#!/bin/sh
# `cmake --install` into a prefix with a blank and a dollar in it: the program, the desktop
# entry and the icon land in place under the one application id, and the entry is valid and
# starts the installed program.
#   install-check.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
id=$(sed -n 's/.*QStringLiteral("\(.*\)").*/\1/p' "$source/Quillmere/Services/AppIdentity.h")
[ -n "$id" ] || { echo "no application id found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/my apps\$HOME"
cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/$id.desktop"
for file in "$prefix/bin/quillmere" "$entry" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -e "$file" ] || { echo "missing: $file"; exit 1; }
done
[ -x "$prefix/bin/quillmere" ] || { echo "not executable"; exit 1; }
grep -qx "Icon=$id" "$entry" || { echo "Icon= is not $id"; exit 1; }
grep -qx 'Exec="'"$work"'/my apps\\\\$HOME/bin/quillmere"' "$entry" || { grep Exec "$entry"; echo "Exec= does not name the installed program"; exit 1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry"
fi
# The autostart entry and the bus name take the same id.
grep -q 'AppIdentity::id()' "$source/Quillmere/Store/StoreEnvironment.cpp" || { echo "autostart id differs"; exit 1; }
grep -q 'SingleInstance instance(AppIdentity::id()' "$source/Quillmere/App/main.cpp" || { echo "bus name differs"; exit 1; }
echo "installed under $prefix"
