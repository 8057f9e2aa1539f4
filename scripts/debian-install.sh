# Sourced by scripts/setup and scripts/load-gate: installs Debian packages without ever removing one of the
# person's. apt is asked first what it would do (a simulation); where it would remove anything, nothing is
# installed and the conflicting packages are named. The install itself runs with --no-remove, and apt's
# own lines of what it installs are shown.
# ZAV_SETUP_ADMINDIR=<folder holding a dpkg "status" file> runs all of it against that package state, as a
# simulation only (apt-get -s; no root needed): for trying the scripts on a copy of another machine's state.

debian_admindir="${ZAV_SETUP_ADMINDIR:-}"

# apt-get with the package state of the simulation, when there is one.
debian_apt() {
    if [[ -n "$debian_admindir" ]]; then
        apt-get -o Dir::State::status="$debian_admindir/status" "$@"
    else
        apt-get "$@"
    fi
}

# Whether package $1 is installed (in the simulated state, when there is one).
debian_installed() {
    local status
    status=$(dpkg-query ${debian_admindir:+--admindir="$debian_admindir"} -W -f='${Status}' "$1" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]]
}

# The packages apt would remove to install the packages named (one a line, none when it removes nothing).
debian_removals() {
    debian_apt -s install --no-install-recommends "$@" 2>/dev/null | sed -n -E 's/^Remv ([^ ]+).*/\1/p'
}

# Installs the packages named that are missing. Returns 1, with the reason on standard error, when they
# cannot be installed (not root and no sudo, apt would remove packages, apt failed).
install_debian_packages() {
    local missing=() package
    for package in "$@"; do
        debian_installed "$package" || missing+=("$package")
    done
    [[ ${#missing[@]} -gt 0 ]] || return 0

    local sudo=()
    if [[ -z "$debian_admindir" && $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "These Debian packages are missing and this script is not running as root: ${missing[*]}" >&2
            echo "Install them with: sudo apt-get update && sudo apt-get install --no-install-recommends --no-remove ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    echo "Missing Debian packages: ${missing[*]}"
    if [[ -z "$debian_admindir" ]]; then
        "${sudo[@]}" apt-get update -qq || echo "apt-get update failed; trying with the package lists there are." >&2
    fi

    local removals
    removals=$(debian_removals "${missing[@]}")
    if [[ -n "$removals" ]]; then
        # Which of ours asks for it: each missing package alone (only on this path, so the usual one stays quick).
        local culprits=() removed
        for package in "${missing[@]}"; do
            removed=$(debian_removals "$package" | tr '\n' ' ')
            [[ -z "$removed" ]] || culprits+=("$package (would remove ${removed% })")
        done
        echo "Nothing was installed: apt would remove packages of this machine ($(echo "$removals" | tr '\n' ' ' | sed 's/ $//')) to install" >&2
        echo "${culprits[*]:-these packages together}." >&2
        echo "Install the rest by hand, or remove the conflicting package yourself if you mean to; this script removes none." >&2
        return 1
    fi

    if [[ -n "$debian_admindir" ]]; then
        echo "Simulation against $debian_admindir/status (apt-get -s), nothing is installed:"
        debian_apt -s install --no-install-recommends --no-remove "${missing[@]}" | grep -v -E '^(Inst|Conf) ' || return 1
        return 0
    fi
    # -q drops the progress bars; apt's list of what it installs stays.
    if ! "${sudo[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends --no-remove "${missing[@]}"; then
        echo "apt-get could not install ${missing[*]} (its message is above)." >&2
        return 1
    fi
    echo "Debian packages installed."
}
