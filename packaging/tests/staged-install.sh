# shellcheck shell=bash
# Sourced by the tests: installs the build into a fresh temporary directory and never outside
# it. DESTDIR catches directories configured as absolute paths (the unit directory may be
# /lib/systemd/system); the prefix is a path that exists nowhere, as on a real target.
# Sets: stage (the DESTDIR), prefix, and installed PATH (prefix + PATH inside the stage).

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/halvoren-test-prefix

staged_install() {
  local build_dir=$1
  DESTDIR="$stage" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
}

# The absolute path, on the target, of a directory given as configured (relative: under the
# prefix).
target_dir() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$prefix/$1" ;;
  esac
}

installed() {
  printf '%s%s\n' "$stage" "$1"
}
