# Sourced by ./vortaine and ./run-tests: makes sure the Debian packages a command needs are
# there before it builds. Callers add a package with `need_command` or `need_file` and then call
# `install_missing NAME`. As root it installs what is missing with apt-get; otherwise it prints
# the one apt-get line that would and exits. Everything it prints goes to standard error, so
# that ./vortaine's standard output stays a clean USI channel.

missing_packages=()

# need_command COMMAND PACKAGE: PACKAGE provides COMMAND.
need_command() {
    command -v "$1" >/dev/null 2>&1 || add_missing "$2"
}

# need_file PATTERN PACKAGE: PACKAGE provides a file matching the glob PATTERN.
need_file() {
    compgen -G "$1" >/dev/null || add_missing "$2"
}

add_missing() {
    local p
    for p in "${missing_packages[@]}"; do [ "$p" = "$1" ] && return 0; done
    missing_packages+=("$1")
}

# install_missing NAME: installs the packages gathered so far, or names them and exits 1.
install_missing() {
    local name=$1
    [ ${#missing_packages[@]} -eq 0 ] && return 0
    local line="apt-get install -y ${missing_packages[*]}"
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "$name: installing the missing Debian packages: ${missing_packages[*]}" >&2
        if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line -qq; } 1>&2; then
            echo "$name: could not install them; try: $line" >&2
            exit 1
        fi
        missing_packages=()
        return 0
    fi
    echo "$name: missing Debian packages: ${missing_packages[*]}" >&2
    echo "$name: install them as root with: $line" >&2
    exit 1
}
