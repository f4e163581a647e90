#!/bin/sh
# Installed as <prefix>/lib/vestagon/uninstall by `cmake --install`: removes what the installs into that prefix
# put there, as `installed-files` beside it lists them (paths below the prefix, one a line; a line that ends in
# "/" names a folder an install made), then the program's own folders and the folders the installs made, each
# once empty. Nothing outside the prefix is touched, nor anything in it the list does not name.
#
# A path's text says nothing of where it leads: a folder on the way may be a link out of the prefix. So each
# file is removed from inside its folder's real place, entered first and checked to lie in the prefix's real
# place; the entry removed there is the file itself, never what a link of that name points to.
set -eu

here="$(cd "$(dirname -- "$0")" && pwd)"
prefix="$(cd "$here/../.." && pwd)"
real_prefix="$(cd -P -- "$prefix" && pwd -P)"
list="$here/installed-files"
cache_path="share/applications/mimeinfo.cache"
if [ ! -f "$list" ]; then
  echo "uninstall: $list is missing; nothing was removed" >&2
  exit 1
fi

# True when the current folder's real place is the prefix's or lies below it.
inside_prefix() {
  case "$(pwd -P)/" in
    "${real_prefix%/}/"*) return 0 ;;
  esac
  return 1
}

# Enters the real place of the prefix's folder $1; false when there is none, or when it lies outside the prefix
# (which is said).
enter() {
  cd -P -- "$prefix/$1" 2>/dev/null || return 1
  if ! inside_prefix; then
    echo "uninstall: left what is in $prefix/$1: the folder lies outside $real_prefix" >&2
    return 1
  fi
}

# Removes the file $1 (below the prefix); true when it was there and is gone.
remove_file() {
  (
    enter "$(dirname -- "$1")" || exit 1
    name="$(basename -- "$1")"
    [ -e "$name" ] || [ -L "$name" ] || exit 1
    if [ -d "$name" ] && [ ! -L "$name" ]; then
      echo "uninstall: left $prefix/$1: a folder" >&2
      exit 1
    fi
    rm -f -- "$name"
  )
}

# Removes the folder $1 (below the prefix) when it is empty and not a link.
remove_folder() {
  (
    enter "$(dirname -- "$1")" || exit 0
    name="$(basename -- "$1")"
    if [ -d "$name" ] && [ ! -L "$name" ]; then rmdir -- "$name" 2>/dev/null || true; fi
  )
}

removed=0
made_cache=false
folders=""
while IFS= read -r line || [ -n "$line" ]; do
  path="${line%/}"
  case "/$path/" in
    //) continue ;;
    *//* | */../* | */./*)
      echo "uninstall: left $line: not a path below $prefix" >&2
      continue
      ;;
  esac
  if [ "$path" != "$line" ]; then
    folders="$folders$path
"
  elif [ "$path" = "$cache_path" ]; then
    # The desktop's cache of link handlers is shared: it is seen to below.
    made_cache=true
  elif remove_file "$path"; then
    removed=$((removed + 1))
  fi
done <"$list"

# The desktop's cache of link handlers in the prefix no longer names the program; one an install made goes once
# it names nothing at all.
(
  enter share/applications || exit 0
  [ -f mimeinfo.cache ] && [ ! -L mimeinfo.cache ] || exit 0
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database . || true
  fi
  [ -f mimeinfo.cache ] && [ ! -L mimeinfo.cache ] || exit 0
  if grep -q 'com\.quorix\.vestagon\.desktop;' mimeinfo.cache; then
    sed -i -e 's/com\.quorix\.vestagon\.desktop;//g' -e '/^x-scheme-handler\/vestagon=$/d' mimeinfo.cache
  fi
  if $made_cache && ! grep -q -v -e '^\[MIME Cache\]$' -e '^[[:space:]]*$' mimeinfo.cache; then
    rm -f mimeinfo.cache
  fi
)

# The program's own folders, then every folder an install made, the deepest first; each only once empty.
printf '%s%s\n' "lib/vestagon
share/vestagon/fonts
share/vestagon
" "$folders" | LC_ALL=C sort -r -u | while IFS= read -r folder; do
  if [ -n "$folder" ]; then remove_folder "$folder"; fi
done

echo "uninstall: removed $removed files from $prefix"
