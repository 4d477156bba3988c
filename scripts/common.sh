# Shared by the scripts of this folder. Sourcing it moves to the root of the project.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build)
test_packages=(googletest)
bench_packages=(libbenchmark-dev libvolk2-dev)
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)
fuzz_packages=(clang libclang-rt-14-dev)

step() { printf '\n== %s\n' "$*"; }

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# Runs a command, and shows its output only when it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || fail "this failed: $*"$'\n'"$output"
}

# Installs those of the given Debian packages that the machine lacks.
need_packages() {
    command -v dpkg-query >/dev/null || fail "this is not a Debian system; it needs the likes of: $*"
    local package missing=() as_root=()
    for package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    step "Installing missing packages: ${missing[*]}"
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_without_tests PRESET FOLDER
# Only the library, the stand-ins and the example, and in another folder than the preset's own.
configure_without_tests() {
    quietly cmake --preset "$1" -B "$2" -D QUARN_BUILD_TESTS=OFF -D QUARN_BUILD_BENCHMARKS=OFF \
        -D CMAKE_COMPILE_WARNING_AS_ERROR=OFF
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    cmake --preset "$preset" --log-level=WARNING >/dev/null
    cmake --build --preset "$preset" ${1:+--target "$@"}
}

# Keeps one Wine server up until the script ends, so that each program starts quickly.
start_wine() {
    trap 'scripts/wine --stop' EXIT
    scripts/wine --start || fail "Wine does not start: see build/wine.log"
}

# run_on PRESET PROGRAM [ARGUMENT...]
run_on() {
    if [[ $1 == windows ]]; then scripts/wine "$2.exe" "${@:3}"; else "${@:2}"; fi
}

# install_loopback_driver PRESET BUILD_FOLDER
# Until the script ends it is the only driver: in Wine's prefix, or in a folder that stands in for a machine.
install_loopback_driver() {
    local installer=$2/standins/install_driver
    if [[ $1 == windows ]]; then
        start_wine
        trap "run_on windows $installer remove; scripts/wine --stop" EXIT
    else
        export QUARN_MACHINE=$PWD/$2/machine
    fi
    run_on "$1" "$installer" remove
    run_on "$1" "$installer" module "$2/standins/loopback/loopback.dll"
}
