# Shared by the scripts of this folder. Sourcing it moves to the root of the project.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build googletest)
linux_packages=(libbenchmark-dev)
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)

step() { printf '\n== %s\n' "$*"; }

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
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
    scripts/wine --start
}
