#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a
# shell find there: the programs, the desktop entry (desktop-file-validate),
# the icons, the manual pages, the completions, and the MIME type, which
# must know an archive without its extension by its first bytes.
#   install-test.sh BUILD_DIR WITH_GUI
set -uo pipefail
build=$1
with_gui=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (scripts/install-deps installs it)"; exit 77; }; }
need desktop-file-validate
need update-mime-database
need xdg-mime
need mimetype

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

expected=(bin/qrex share/man/man1/qrex.1.gz share/mime/packages/vornexa-qrex.xml
          share/bash-completion/completions/qrex share/zsh/vendor-completions/_qrex
          share/fish/vendor_completions.d/qrex.fish share/doc/vornexa-manager/copyright
          share/doc/vornexa-manager/changelog.gz)
if [ "$with_gui" = ON ]; then
  expected+=(bin/vornexa-manager share/man/man1/vornexa-manager.1.gz share/applications/vornexa-manager.desktop)
  for size in 16 22 24 32 48 64 128 256; do
    icon=share/icons/hicolor/${size}x${size}/apps/vornexa-manager.png
    expected+=("$icon")
    [ -f "$prefix/$icon" ] && ! file "$prefix/$icon" | grep -q "PNG image data, $size x $size," &&
      fail "$icon is not a $size x $size PNG"
  done
fi
for tool in GlyphKit AtlasJoin; do
  [ -e "$prefix/bin/$tool" ] && expected+=("share/man/man1/$tool.1.gz")
done
for f in "${expected[@]}"; do [ -s "$prefix/$f" ] || fail "missing $f"; done

if [ "$with_gui" = ON ]; then
  out=$(desktop-file-validate "$prefix/share/applications/vornexa-manager.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  grep -qx "Icon=vornexa-manager" "$prefix/share/applications/vornexa-manager.desktop" || fail "the desktop entry names another icon"
fi
"$prefix/bin/qrex" --version | grep -q "^qrex " || fail "the installed qrex does not run"
bash -n "$prefix/share/bash-completion/completions/qrex" || fail "the bash completion does not parse"
if command -v zsh >/dev/null; then zsh -n "$prefix/share/zsh/vendor-completions/_qrex" || fail "the zsh completion does not parse"; fi
if command -v fish >/dev/null; then fish -n "$prefix/share/fish/vendor_completions.d/qrex.fish" || fail "the fish completion does not parse"; fi
zcat "$prefix/share/man/man1/qrex.1.gz" | grep -q "^.SH SYNOPSIS" || fail "qrex.1 is not a manual page"

# The MIME database of the prefix alone: an archive is known by its magic
# with no extension, and by its extension with any content.
export XDG_DATA_HOME=$work/empty XDG_DATA_DIRS=$prefix/share XDG_CURRENT_DESKTOP=X-Generic
update-mime-database "$prefix/share/mime" || fail "update-mime-database"
"$prefix/bin/qrex" create "$work/archive-without-extension" >/dev/null || fail "qrex create"
printf 'no archive' > "$work/named.qrex"
for case in "archive-without-extension application/x-qrex" "named.qrex application/x-qrex"; do
  set -- $case
  got=$(xdg-mime query filetype "$work/$1" 2>&1)
  [ "$got" = "$2" ] || fail "xdg-mime query filetype $1: '$got', not '$2'"
done

[ "$failures" -eq 0 ] && echo "install tree checked: ${#expected[@]} files"
[ "$failures" -eq 0 ]
