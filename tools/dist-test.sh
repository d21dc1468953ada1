#!/usr/bin/env bash
# Tests the Windows release package: usage tools/dist-test.sh NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR
#
#   1. The same sources give the same zip and the same installer: the two executables are linked
#      again and the package made again; the bytes of neither may change.
#   2. What the zip holds: exactly the files README.txt lists; its texts with Windows line ends;
#      the notices naming every component linked in, with the LGPL and the Debian source package
#      of the libmicrohttpd the build uses, and each shipped dictionary's licence; the
#      dictionaries as Debian's packages install them; WordNet's own licence, not a
#      distribution's file.
#   3. As a user meets the zip: unpacked into a fresh folder and a fresh Wine prefix, then
#      dist_e2e.exe (tests/app/DistEndToEnd.cpp) starts the service as README.txt says, and the
#      package's tarvelo.exe must show the rows the service's `query` gives.
#   4. As a user imports: the unpacked package's service started in another fresh prefix, serving
#      the sample; headless Chromium uploads two exports on its Import page
#      (tests/service/browser/import_page.py --root); then import_e2e.exe
#      (tests/app/ImportEndToEnd.cpp) expects the package's tarvelo.exe to show the imported rows.
#   5. As a user meets the installer: in another fresh prefix, installer_e2e.exe
#      (tests/app/InstallerEndToEnd.cpp) installs it silently, checks what it leaves and the
#      installed program searching, installs it again over that copy, and uninstalls it.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR}
windows=${2:?}
tsv=${3:?}
dist=${4:?}
cd "$(dirname "$0")/.."

zip=$(ls "$dist"/Tarvelo-*-win64.zip)
setup=$(ls "$dist"/Tarvelo-*-setup.exe)
before=$(sha256sum "$zip" "$setup")
rm -f "$windows/app/tarvelo.exe" "$windows/service/tarvelo-suggest.exe"
ninja -C "$windows" --quiet tarvelo tarvelo-suggest dist_e2e import_e2e installer_e2e
tools/dist.sh "$native" "$windows" "$tsv" "$dist" >/dev/null
if [ "$(sha256sum "$zip" "$setup")" != "$before" ]; then
    echo "test-dist: made again from the same sources, the package differs:" >&2
    diff <(echo "$before") <(sha256sum "$zip" "$setup") >&2
    exit 1
fi
for made in "$zip" "$setup"; do
    echo "test-dist: $made is the same byte for byte when made again ($(du -h "$made" | cut -f1))"
done

mhd=$(dpkg-query -W -f='${source:Package}=${source:Version}' libmicrohttpd-dev)
python3 - "$zip" "$mhd" <<'PY' || exit 1
import sys, zipfile
zip_path, mhd = sys.argv[1:]
archive = zipfile.ZipFile(zip_path)
top = archive.namelist()[0]
names = sorted(name[len(top):] for name in archive.namelist()[1:])
with open("service/dictionaries.txt", encoding="utf-8") as f:
    dictionaries = [line.split()[1] for line in f if line[:1].isalpha()]
wanted = sorted(["README.txt", "THIRD-PARTY-NOTICES.txt", "sample/", "sample/WORDNET-LICENSE.txt",
                 "sample/wordnet.db", "tarvelo-suggest.exe", "tarvelo.exe", "dictionaries/"] +
                [f"dictionaries/{name}.{ext}" for name in dictionaries for ext in ("aff", "dic")])
faults = [] if names == wanted else [f"the zip holds {names}, not {wanted}"]
texts = {name: archive.read(top + name).decode("utf-8") for name in wanted if name.endswith(".txt")}
for name, text in texts.items():
    if text.replace("\r\n", "").count("\n") or text.count("\r") != text.count("\r\n"):
        faults.append(f"{name} has line ends other than Windows' own")
notices = texts["THIRD-PARTY-NOTICES.txt"]
for needed in ["SQLite (in tarvelo-suggest.exe)", "GNU libmicrohttpd (in tarvelo-suggest.exe)",
               "CLI11 (in tarvelo-suggest.exe)", "utf8proc (in tarvelo-suggest.exe)",
               "The mingw-w64 runtime (in both programs)", "winpthreads (in both programs)",
               "The GCC runtime libraries (in both programs)", "GNU LESSER GENERAL PUBLIC LICENSE",
               "GCC RUNTIME LIBRARY EXCEPTION", f"apt-get source {mhd}",
               "Snowball's libstemmer (in tarvelo-suggest.exe)", "Hunspell (in tarvelo-suggest.exe)",
               "MOZILLA PUBLIC LICENSE"] + \
              [f"dictionaries\\{name}.aff and .dic" for name in dictionaries]:
    if needed not in notices:
        faults.append(f"THIRD-PARTY-NOTICES.txt lacks: {needed}")
for name in wanted:
    if name.startswith("dictionaries/") and not name.endswith("/"):
        with open("/usr/share/hunspell/" + name[len("dictionaries/"):], "rb") as f:
            if archive.read(top + name) != f.read():
                faults.append(f"{name} is not the file Debian's package installs")
wordnet = texts["sample/WORDNET-LICENSE.txt"]
if "WordNet 3.0 Copyright 2006 by Princeton University" not in wordnet or "Files:" in wordnet:
    faults.append("sample/WORDNET-LICENSE.txt is not WordNet's own licence")
for fault in faults:
    print("test-dist:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
echo "test-dist: the zip holds the files README.txt lists, with their notices and licences"

fresh=$(realpath "$dist")/fresh
export WINE_RUN_TIMEOUT=${TARVELO_TEST_TIMEOUT:-300}
export WINE_ENV_PREFIX="$fresh/prefix"
source tools/wine-env.sh
passed=0
failed=0
# Runs one Windows test program in a fresh Wine prefix of its own.
run_fresh() {
    wine_env_start
    if wine_run "$@" --gtest_color=no; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    wine_env_stop
    rm -rf "$WINE_ENV_PREFIX"
}

# The service started, the browser's upload, the program's rows: each step only after the one
# before passed, all in one fresh prefix.
import_from_browser() {
    local e2e="$windows/tests/app/import_e2e.exe" ok=1
    wine_env_start
    wine_run "$e2e" --gtest_color=no --gtest_filter=ImportEndToEnd.StartTheService || ok=0
    [ $ok -eq 1 ] && { /usr/bin/python3 tests/service/browser/import_page.py \
        --root "http://127.0.0.1:8631" --work "$fresh/browser" || ok=0; }
    [ $ok -eq 1 ] && { wine_run "$e2e" --gtest_color=no \
        --gtest_filter=ImportEndToEnd.TheProgramShowsTheImportedRows || ok=0; }
    if [ $ok -eq 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    wine_env_stop
    rm -rf "$WINE_ENV_PREFIX"
}

rm -rf "$fresh"
mkdir -p "$fresh/unpacked"
python3 -m zipfile -e "$zip" "$fresh/unpacked"
TARVELO_DIST_DIR=$(ls -d "$fresh/unpacked"/Tarvelo-*) run_fresh "$windows/tests/app/dist_e2e.exe"
TARVELO_DIST_DIR=$(ls -d "$fresh/unpacked"/Tarvelo-*) import_from_browser
TARVELO_SETUP=$(realpath "$setup") run_fresh "$windows/tests/app/installer_e2e.exe"
rm -rf "$fresh"
echo "test-dist: $passed passed, $failed failed"
[ $failed -eq 0 ]
