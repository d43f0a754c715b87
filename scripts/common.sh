# Shared by run.sh and test.sh: the Debian packages Lexmora needs, installed
# only when missing, and the build into build/.

# Every package the build and the tests need, in one place.
LEXMORA_BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    qt6-webengine-dev qt6-image-formats-plugins
    qt6-translations-l10n
    zlib1g-dev libzip-dev libvorbis-dev libhunspell-dev libx11-dev libxtst-dev libdeflate-dev
    libbenchmark-dev
    qtkeychain-qt6-dev
    fonts-dejavu-core
)
# What the program needs to run beyond the build: the certificates that its
# https sources (the Wikipedia sources a first run turns on, the release
# check) are checked against, and two free dictionaries for a first run,
# which finds them in /usr/share/dictd.
LEXMORA_RUN_PACKAGES=(
    ca-certificates
    dict-gcide dict-wn
)
# Real dictionaries and independent tools the tests compare against; the
# tests skip cleanly where one is absent.
LEXMORA_TEST_PACKAGES=(
    python3
    dictzip
    nodejs
    unicode-data
    python3-pyglossary
    dict-jargon dict-wn dict-gcide dict-freedict-eng-deu
    stardict-czech stardict-xmlittre
    dbus gnome-keyring
    xvfb xauth x11-utils xdotool xclip imagemagick
    espeak-ng vorbis-tools gzip
    hunspell-en-us hunspell-de-de hunspell-ru
)

# The compiler and runtime of scripts/fuzz.sh (libFuzzer).
LEXMORA_FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

lexmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

lexmora_missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            printf '%s\n' "$package"
    done
}

lexmora_install() {
    local missing
    mapfile -t missing < <(lexmora_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages and no sudo to install them: run this as root, or first, as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# Whether an X server answers on $DISPLAY (asked through xdpyinfo where it is
# installed).
lexmora_have_display() {
    [ -n "${DISPLAY:-}" ] || return 1
    command -v xdpyinfo >/dev/null 2>&1 || return 0
    xdpyinfo >/dev/null 2>&1
}

# lexmora_build BUILD_DIR [CMAKE_ARGS...]
lexmora_build() {
    local dir=$1
    shift
    cmake -S "$lexmora_root" -B "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}
