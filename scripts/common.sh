# Shared by scripts/run, scripts/test and scripts/bench: install what is
# missing, then configure and build into build/<name>.

# What the editor needs to be built and to run, and no more: scripts/run
# installs these alone. pkgconf finds eSpeak NG for CMake; rsvg-convert renders
# the PNG sizes of the application icon.
EDITOR_PACKAGES="cmake ninja-build g++ pkgconf libtbb-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-multimedia-dev libespeak-ng-dev espeak-ng-data fonts-dejavu-core qt6-translations-l10n librsvg2-bin"
# The tests add a private desktop: an X server, a window manager, keys, the accessibility bus.
PACKAGES="$EDITOR_PACKAGES xvfb openbox xdotool dbus-daemon at-spi2-core python3-pyatspi"
# strace: a test watches the system calls of a file replace.
PACKAGES="$PACKAGES strace"
# pulseaudio, pulseaudio-utils: the sound tests' own server and its recorder;
# espeak-ng: the program the bench times its sound against.
PACKAGES="$PACKAGES pulseaudio pulseaudio-utils espeak-ng"
# groff-base, man-db: a test renders the man pages.
PACKAGES="$PACKAGES groff-base man-db"
# time: the bench reads GNU sort's peak memory from /usr/bin/time.
PACKAGES="$PACKAGES time"
# libxml2-utils: a test checks the PLS lexicons written with xmllint.
PACKAGES="$PACKAGES libxml2-utils"
# orca, speech-dispatcher: a test hears the window through the screen reader;
# locales: the Russian locale it makes for Orca with localedef.
PACKAGES="$PACKAGES orca speech-dispatcher locales"

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_packages() {
    local missing=()
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# build NAME TYPE [extra cmake options...]: configures and builds build/NAME;
# only the targets in BUILD_TARGETS (with what they need) when it is set.
build() {
    local name="$1" type="$2"; shift 2
    local dir="$root_dir/build/$name"
    cmake -S "$root_dir" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
    # shellcheck disable=SC2086 # the targets are words
    cmake --build "$dir" --parallel ${BUILD_TARGETS:+--target $BUILD_TARGETS}
    BUILD_DIR="$dir"
}
