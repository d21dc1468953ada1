# Sourced (not run) by the scripts that run Windows programs: tools/wine-test.sh, tools/bench.sh,
# and the run and screenshot targets. It gives them one environment:
#   - a Wine prefix of the project's own in build/wine-prefix, made once and kept between runs
#     (WINE_ENV_PREFIX names another, such as the fresh one of the release package's test);
#   - an Xvfb display of its own, on a display number Xvfb picks free (DISPLAY is exported), or,
#     with WINE_ENV_DISPLAY=keep and DISPLAY set, the display DISPLAY names (the user's own);
#   - one wineserver kept warm for the run, so each program starts in tens of milliseconds;
#   - no proxy for loopback, so WinINet talks to the test programs' own servers directly.
#
#   wine_env_start      sets it all up and arms a trap that calls wine_env_stop on exit,
#                       Ctrl-C or termination (the caller's own EXIT trap is replaced)
#   wine_run EXE ARGS   runs one Windows program there, in the foreground; returns its exit code.
#                       With WINE_RUN_TIMEOUT=SECONDS set, a program still running then is ended.
#   wine_env_stop       ends every Wine process of the prefix and the display; safe to call twice

WINE_ENV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINE_ENV_PREFIX:-$WINE_ENV_ROOT/build/wine-prefix}"
export WINEDEBUG=-all
# mscoree and mshtml would ask to download Mono and Gecko on the prefix's first start;
# winemenubuilder would copy the installer's Start menu entries into the real desktop's menus
# in the home directory.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
# WinINet's preconfigured proxy follows http_proxy even for 127.0.0.1.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
export no_proxy=127.0.0.1

WINE_ENV_XVFB_PID=
WINE_ENV_STATE=

wine_env_log() { echo "wine-env: $*" >&2; }

# Starts Xvfb on a free display and waits until it accepts clients.
wine_env_start_display() {
    local numberFile="$WINE_ENV_STATE/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberFile" \
        >"$WINE_ENV_STATE/xvfb.log" 2>&1 &
    WINE_ENV_XVFB_PID=$!
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        if [ -s "$numberFile" ]; then
            export DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
            return 0
        fi
        kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    wine_env_log "Xvfb did not start:"
    cat "$WINE_ENV_STATE/xvfb.log" >&2
    return 1
}

# Makes the prefix unless a complete one exists. The ready mark is written last, so a prefix
# whose making was interrupted is made again rather than used half-made.
wine_env_make_prefix() {
    local ready="$WINEPREFIX/.tarvelo-ready"
    [ -e "$ready" ] && return 0
    wine_env_log "making the Wine prefix $WINEPREFIX (once, about 15 s)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >"$WINE_ENV_STATE/wineboot.log" 2>&1 || {
        cat "$WINE_ENV_STATE/wineboot.log" >&2
        return 1
    }
    wineserver -w
    touch "$ready"
}

# Settings applied at every start, so a kept prefix gets them too:
#   - Xvfb has no window manager: unmanaged windows, or every closing window stalls for 2 s;
#     a user's own display normally has one, so there the windows are managed;
#   - a crashing program prints its backtrace and ends, instead of a crash dialog that would
#     wait for a click until the run's time-out;
#   - web addresses go to the usual browsers again, should a test have left its stand-in set.
# This is also the run's first program: the prefix's background services start with it and keep
# its output open, so it must not write into the pipes of the programs run later.
wine_env_apply_settings() {
    local settings="$WINE_ENV_STATE/settings.reg" managed=N
    [ -z "$WINE_ENV_XVFB_PID" ] && managed=Y
    cat >"$settings" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="$managed"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]
"Browsers"=-
REG
    # Wine's drive Z: is the Unix root.
    wine reg import "Z:${settings//\//\\}" </dev/null >/dev/null 2>&1
}

wine_env_start() {
    trap wine_env_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    mkdir -p "$WINE_ENV_ROOT/build"
    WINE_ENV_STATE=$(mktemp -d "$WINE_ENV_ROOT/build/wine-env.XXXXXX")
    if [ "${WINE_ENV_DISPLAY:-}" != keep ] || [ -z "${DISPLAY:-}" ]; then
        wine_env_start_display || return 1
    fi
    wine_env_make_prefix || return 1
    wineserver -p
    wine_env_apply_settings
}

wine_run() {
    if [ -n "${WINE_RUN_TIMEOUT:-}" ]; then
        timeout --kill-after=10 "$WINE_RUN_TIMEOUT" wine "$@"
    else
        wine "$@"
    fi
}

wine_env_stop() {
    if [ -n "$WINE_ENV_STATE" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [ -n "$WINE_ENV_XVFB_PID" ]; then
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        WINE_ENV_XVFB_PID=
    fi
    if [ -n "$WINE_ENV_STATE" ]; then
        rm -rf "$WINE_ENV_STATE"
        WINE_ENV_STATE=
    fi
}
