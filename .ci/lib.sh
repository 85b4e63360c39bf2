# Shared helpers of the CI stages. Source it; do not run it.

# need_packages PACKAGE...: installs those of the Debian packages that are missing.
need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        if [ -z "${TALVOR_APT_UPDATED:-}" ]; then
            apt-get update -qq
            export TALVOR_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}

# jobs: how many parallel build jobs the machine takes.
jobs() { nproc 2>/dev/null || echo 2; }
