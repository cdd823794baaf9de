#!/usr/bin/env bash
# The fonts of the program and its reports (install-deps.sh installs the
# packages named here), sourced by test.sh. Reports are designed in Arial, Times New Roman and Courier New;
# Liberation's faces have the same widths, so a report measures and prints
# alike wherever the install script ran. DejaVu is the desktop's own face.

tavrell_font_packages=(fonts-dejavu-core fonts-liberation2)

# tavrell_fonts_conf <folder>: writes <folder>/fonts.conf, a fontconfig
# configuration that holds the fonts of those packages and nothing else of
# the machine (no other installed fonts, no user's or system's rules), and
# prints its path. Under it a test measures text as on every other machine
# that followed the README. The packages' files are linked into one folder
# of its own: another package may install into the same system folder
# (fonts-dejavu-extra shares DejaVu's).
tavrell_fonts_conf() {
  local folder package file
  # fontconfig reads a relative folder as relative to its own: the path
  # written is absolute.
  mkdir -p "$1"
  folder="$(cd "$1" && pwd)"
  rm -rf "$folder/files"
  mkdir -p "$folder/files" "$folder/cache"
  for package in "${tavrell_font_packages[@]}"; do
    while IFS= read -r file; do
      case "$file" in
        *.ttf|*.otf|*.ttc) [ -f "$file" ] && ln -sf "$file" "$folder/files/" ;;
      esac
    done < <(dpkg-query -L "$package")
  done
  # The generic names the toolkit asks for (its default face is "Sans
  # Serif") resolve to DejaVu as the system's rules have them; the rendering
  # settings are Debian's defaults. No rule names a report font: the program
  # maps those itself.
  cat >"$folder/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$folder/files</dir>
  <cachedir>$folder/cache</cachedir>
  <alias binding="same"><family>Sans Serif</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>sans</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>mono</family><default><family>monospace</family></default></alias>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
CONF
  echo "$folder/fonts.conf"
}
