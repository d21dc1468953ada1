#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need, only those missing.
# Quiet unless something fails.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
    wine wine64 xvfb xdotool imagemagick
    libsqlite3-dev libcpp-httplib-dev libcli11-dev wordnet-base wrk libmicrohttpd-dev
    libutf8proc-dev libstemmer-dev libhunspell-dev
    hunspell-ru hunspell-de-de hunspell-fr hunspell-es hunspell-en-us
    python3 dpkg-dev tcl locales nsis
    chromium python3-websocket
    postgresql libpq-dev
    nginx openssl curl iproute2
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
# The Russian locale the test of a Russian Windows runs in (Wine takes code page 1251 from it).
russian_locale_made() { locale -a 2>/dev/null | grep -qx 'ru_RU.utf8'; }
[ ${#missing[@]} -eq 0 ] && russian_locale_made && exit 0

if [ "$(id -u)" -ne 0 ]; then
    [ ${#missing[@]} -eq 0 ] ||
        echo "Missing packages: ${missing[*]}. Install them as root: apt-get install ${missing[*]}" >&2
    russian_locale_made || echo "Missing locale ru_RU.UTF-8. Make it as root: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ${#missing[@]} -gt 0 ] &&
    ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "Could not install: ${missing[*]}" >&2
    exit 1
fi
if ! russian_locale_made && ! localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 >"$log" 2>&1; then
    cat "$log" >&2
    echo "Could not make the locale ru_RU.UTF-8" >&2
    exit 1
fi
