# Sourced by the scripts: installs Debian packages that are missing, as root
# or through sudo. `need_packages NAME[=VERSION] ...` runs apt only when one is
# missing (or at another version).

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

need_packages() {
  local missing=() item pkg want have
  for item in "$@"; do
    pkg=${item%%=*}
    want=${item#*=}; [ "$want" = "$item" ] && want=
    have=$(dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null || true)
    case $have in
      "install ok installed "*)
        if [ -z "$want" ] || [ "${have##* }" = "$want" ]; then continue; fi ;;
    esac
    missing+=("$item")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  printf 'installing %s\n' "${missing[*]}" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
