#!/bin/sh
# Installed as <prefix>/lib/vestagon/uninstall by `cmake --install`: removes what the installs into that prefix
# put there, as `installed-files` beside it lists them (paths below the prefix, one a line), then the program's
# own folders once empty. Nothing outside the prefix is touched, nor anything in it the list does not name.
set -eu

here="$(cd "$(dirname -- "$0")" && pwd)"
prefix="$(cd "$here/../.." && pwd)"
list="$here/installed-files"
if [ ! -f "$list" ]; then
  echo "uninstall: $list is missing; nothing was removed" >&2
  exit 1
fi

removed=0
while IFS= read -r path || [ -n "$path" ]; do
  case "/$path/" in
    //) continue ;;
    *//* | */../* | */./*)
      echo "uninstall: left $path: not a path below $prefix" >&2
      continue
      ;;
  esac
  if [ -e "$prefix/$path" ] || [ -L "$prefix/$path" ]; then
    if [ -d "$prefix/$path" ] && [ ! -L "$prefix/$path" ]; then
      echo "uninstall: left $prefix/$path: a folder" >&2
      continue
    fi
    rm -f -- "$prefix/$path"
    removed=$((removed + 1))
  fi
done <"$list"

for folder in lib/vestagon share/vestagon/fonts share/vestagon; do
  rmdir -- "$prefix/$folder" 2>/dev/null || true
done

# The desktop's cache of link handlers in the prefix no longer names the program.
applications="$prefix/share/applications"
if [ -f "$applications/mimeinfo.cache" ]; then
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" || true
  fi
  if grep -q 'com\.quorix\.vestagon\.desktop;' "$applications/mimeinfo.cache"; then
    sed -i -e 's/com\.quorix\.vestagon\.desktop;//g' -e '/^x-scheme-handler\/vestagon=$/d' \
      "$applications/mimeinfo.cache"
  fi
fi

echo "uninstall: removed $removed files from $prefix"
