#!/usr/bin/env bash
# Makes the Windows release package: usage tools/dist.sh NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV OUT_DIR
#
# OUT_DIR/Tarvelo-VERSION-win64.zip holds one folder, Tarvelo-VERSION, with tarvelo.exe,
# tarvelo-suggest.exe, the WordNet sample inventory with its licence, the Hunspell dictionaries
# service/dictionaries.txt lists (in the folder dictionaries, as Debian's packages install them
# in /usr/share/hunspell), README.txt and THIRD-PARTY-NOTICES.txt (tools/notices.py, which names
# each dictionary's licence). VERSION is the programs' own (res/version.h, which
# their version blocks show). The same sources give the same zip, byte for byte: the
# executables carry no time stamp, the sample inventory's import time is SOURCE_DATE_EPOCH
# (default: the time of the last commit), and the zip's entries are in a fixed order with that
# time, fixed attributes and no extra fields.
# OUT_DIR/Tarvelo-VERSION-setup.exe is the per-user installer of the same folder
# (tools/installer.nsi), its files stamped with the same time. Prints both paths.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV OUT_DIR}
windows=${2:?}
tsv=$(realpath "${3:?}")
out=${4:?}
root=$(cd "$(dirname "$0")/.." && pwd)

version=$(sed -nE 's/^#define TARVELO_VERSION +"([^"]+)".*/\1/p' "$root/res/version.h")
[ -n "$version" ] || { echo "dist: no TARVELO_VERSION in res/version.h" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1700000000)
fi
export SOURCE_DATE_EPOCH
note=$(sed -nE 's/^SERVICE_NOTE *:= *//p' "$root/service/service.mk")

name="Tarvelo-$version"
stage="$out/stage/$name"
rm -rf "$out/stage"
mkdir -p "$stage/sample"
for exe in "$windows/app/tarvelo.exe" "$windows/service/tarvelo-suggest.exe"; do
    x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$exe"
done
# The sample inventory, imported from a file of that plain name so its log names no build path.
work="$out/stage/sample-work"
mkdir -p "$work"
cp "$tsv" "$work/wordnet.tsv"
(cd "$work" && "$root/$native/service/tarvelo-suggest" --db wordnet.db import --no-progress \
    --note "$note" wordnet.tsv >/dev/null)
"$root/$native/service/tarvelo-wordnet-relations" >"$work/wordnet-relations.tsv"
(cd "$work" && "$root/$native/service/tarvelo-suggest" --db wordnet.db relations \
    wordnet-relations.tsv >/dev/null)
[ ! -e "$work/wordnet.db-wal" ] || { echo "dist: the sample inventory was left unfinished" >&2; exit 1; }
cp "$work/wordnet.db" "$stage/sample/wordnet.db"
sed 's/$/\r/' "$root/service/inventory/WORDNET-LICENSE" >"$stage/sample/WORDNET-LICENSE.txt"
mkdir -p "$stage/dictionaries"
while read -r _ dictionary _; do
    for file in "/usr/share/hunspell/$dictionary.aff" "/usr/share/hunspell/$dictionary.dic"; do
        [ -f "$file" ] || { echo "dist: no $file (tools/install-deps.sh installs it)" >&2; exit 1; }
        cp -L "$file" "$stage/dictionaries/"
    done
done < <(grep -E '^[a-z]' "$root/service/dictionaries.txt")
python3 "$root/tools/notices.py" "$version" "$stage/THIRD-PARTY-NOTICES.txt"
sed "s/Tarvelo [0-9.]* for Windows/Tarvelo $version for Windows/; s/\$/\r/" \
    "$root/docs/README-windows.txt" >"$stage/README.txt"

zip="$out/$name-win64.zip"
python3 - "$out/stage" "$name" "$zip" <<'PY'
import os, sys, time, zipfile
stage, name, zip_path = sys.argv[1:]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
stamp = (max(stamp[0], 1980),) + stamp[1:]
entries = []
for folder, dirs, files in os.walk(os.path.join(stage, name)):
    dirs.sort()
    rel = os.path.relpath(folder, stage).replace(os.sep, "/")
    entries.append(rel + "/")
    entries += [rel + "/" + f for f in sorted(files)]
tmp = zip_path + ".tmp"
with zipfile.ZipFile(tmp, "w") as archive:
    for entry in entries:
        info = zipfile.ZipInfo(entry, stamp)
        info.create_system = 0  # MS-DOS attributes, as Windows' own zips have
        if entry.endswith("/"):
            info.external_attr = 0x10
            archive.writestr(info, b"")
        else:
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(stage, entry), "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
os.replace(tmp, zip_path)
PY

setup="$out/$name-setup.exe"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$(realpath "$stage")" \
    -DICON="$root/res/icons/tarvelo.ico" -DOUTFILE="$(realpath "$out")/$name-setup.exe" \
    "$root/tools/installer.nsi" >"$out/stage/makensis.log" ||
    { cat "$out/stage/makensis.log" >&2; echo "dist: makensis failed" >&2; exit 1; }
echo "$zip"
echo "$setup"
