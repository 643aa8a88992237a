# Shared by tools/web-deps-source.sh and tools/windows-deps.sh, which source
# it: fetching and unpacking Debian's source packages with apt-get source.
# Before sourcing it, set $tool to the name messages begin with.
#
#   debian_source_entries   makes sure apt has a deb-src entry for every
#                           suite this machine installs packages from, taken
#                           from the machine's own apt sources
#   debian_source PACKAGE VERSION DIRECTORY
#                           unpacks source package PACKAGE, at VERSION (or
#                           apt's choice when VERSION is empty), into
#                           DIRECTORY, which must not exist yet
#   installed_source_version DEV
#                           prints the version of the source package that
#                           the installed package DEV was built from, or
#                           nothing when DEV is not installed

debian_source_say() {
  echo "$tool: $*" >&2
}

# The apt sources this machine reads, in the order apt reads them.
debian_source_files() {
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    [ "$file" = "$debian_source_list" ] && continue
    echo "$file"
  done
}

debian_source_list=/etc/apt/sources.list.d/vantrel-deb-src.sources

# Prints, in the deb822 form, a deb-src entry for each deb entry of the
# machine's apt sources whose URI and suite no deb-src entry has yet: the
# same URIs, suites, components and options (Signed-By among them), so
# that the sources come from the mirror the packages come from.
debian_source_missing() {
  awk '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    function has_word(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    # A one-line entry: "deb [options] URI SUITE COMPONENT...".
    function one_line(line,   n, f, i, type, options, rest) {
      sub(/#.*/, "", line)
      line = trim(line)
      if (line !~ /^deb(-src)?[ \t]/) return
      type = (line ~ /^deb-src/) ? "deb-src" : "deb"
      rest = trim(substr(line, length(type) + 1))
      options = ""
      if (substr(rest, 1, 1) == "[") {
        options = substr(rest, 2, index(rest, "]") - 2)
        rest = trim(substr(rest, index(rest, "]") + 1))
      }
      n = split(rest, f, /[ \t]+/)
      if (n < 2) return
      components = ""
      for (i = 3; i <= n; i++) components = components (i > 3 ? " " : "") f[i]
      entry(type, f[1], f[2], components, options, "")
    }
    function entry(type, uris, suites, components, options, fields,   nu, ns, u, s, i, j, key, opt, no, o, kv) {
      sub(/\/+$/, "", uris)
      nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
      if (type == "deb-src") {
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) { key = u[i]; sub(/\/+$/, "", key); covered[key " " s[j]] = 1 }
        return
      }
      count++
      want_uris[count] = uris; want_suites[count] = suites; want_components[count] = components
      want_fields[count] = fields
      # A one-line entry'"'"'s options, as deb822 fields.
      opt = ""
      no = split(options, o, /[ \t]+/)
      for (i = 1; i <= no; i++) {
        if (index(o[i], "=") == 0) continue
        kv = substr(o[i], 1, index(o[i], "=") - 1)
        if (kv == "signed-by") opt = opt "Signed-By: " substr(o[i], index(o[i], "=") + 1) "\n"
        else if (kv == "trusted") opt = opt "Trusted: " substr(o[i], index(o[i], "=") + 1) "\n"
      }
      want_options[count] = opt
    }
    # A deb822 stanza, gathered line by line; a line beginning with a space
    # continues the field before it.
    function stanza_end(   t, uris, suites, components, fields) {
      if (!in_stanza) return
      in_stanza = 0
      if (tolower(trim(stanza["enabled"])) == "no") { delete stanza; stanza_fields = ""; return }
      t = stanza["types"]
      uris = trim(stanza["uris"]); suites = trim(stanza["suites"]); components = trim(stanza["components"])
      if (has_word(t, "deb-src")) entry("deb-src", uris, suites, components, "", "")
      if (has_word(t, "deb")) entry("deb", uris, suites, components, "", stanza_fields)
      delete stanza; stanza_fields = ""
    }
    FNR == 1 { stanza_end(); deb822 = (FILENAME ~ /\.sources$/) }
    !deb822 { one_line($0); next }
    /^#/ { next }
    /^[ \t]*$/ { stanza_end(); next }
    /^[ \t]/ {
      if (last != "") {
        stanza[last] = stanza[last] " " trim($0)
        if (keep_last) stanza_fields = stanza_fields $0 "\n"
      }
      next
    }
    {
      in_stanza = 1
      name = tolower(substr($0, 1, index($0, ":") - 1))
      last = name
      stanza[name] = trim(substr($0, index($0, ":") + 1))
      # Every field but the ones this entry writes anew.
      keep_last = (name != "types" && name != "uris" && name != "suites" && name != "components" && name != "enabled")
      if (keep_last) stanza_fields = stanza_fields $0 "\n"
    }
    END {
      stanza_end()
      for (i = 1; i <= count; i++) {
        nu = split(want_uris[i], u, /[ \t]+/); ns = split(want_suites[i], s, /[ \t]+/)
        missing = 0
        for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) { key = u[a]; sub(/\/+$/, "", key); if (!((key " " s[b]) in covered)) missing = 1 }
        if (!missing) continue
        printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\n", (printed++ ? "\n" : ""), want_uris[i], want_suites[i]
        if (want_components[i] != "") printf "Components: %s\n", want_components[i]
        printf "%s%s", want_fields[i], want_options[i]
      }
    }
  ' $(debian_source_files)
}

debian_source_entries() {
  wanted=$(debian_source_missing)
  [ -n "$wanted" ] || return 0
  if [ -f "$debian_source_list" ] && [ "$(cat "$debian_source_list")" = "$wanted" ]; then
    return 0
  fi
  [ "$(id -u)" -eq 0 ] || {
    debian_source_say "apt has no deb-src entry for the suites this machine installs from: add them, or run as root"
    exit 1
  }
  printf '%s\n' "$wanted" >"$debian_source_list"
  debian_source_say "deb-src entries for this machine's own apt sources written to $debian_source_list"
  apt-get update >&2 || { debian_source_say "apt-get update failed"; exit 1; }
  debian_source_updated=yes
}

installed_source_version() {
  dpkg-query -W -f '${db:Status-Status} ${source:Version}\n' "$1" 2>/dev/null |
    sed -n 's/^installed //p'
}

# The versions of source package $1 that apt knows of, newest first in
# dpkg's order.
debian_source_versions() {
  versions=$(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  for version in $versions; do
    newer=0
    for other in $versions; do
      if dpkg --compare-versions "$other" gt "$version"; then newer=$((newer + 1)); fi
    done
    echo "$newer $version"
  done | sort -n | cut -d' ' -f2
}

# The upstream part of a Debian version: without its epoch and its Debian
# revision.
debian_upstream_version() {
  echo "$1" | sed 's/^[0-9]*://; s/-[^-]*$//'
}

# apt-get source of $1 (PACKAGE or PACKAGE=VERSION) in the empty directory
# $2; on success the directory holds the unpacked source among the files
# fetched.
debian_source_fetch() {
  (cd "$2" && apt-get source --only-source "$1" >&2)
}

debian_source() {
  package=$1
  version=$2
  destination=$3
  command -v dpkg-source >/dev/null 2>&1 || {
    [ "$(id -u)" -eq 0 ] || { debian_source_say "dpkg-source is missing: install dpkg-dev"; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dpkg-dev >&2
  }
  if [ -z "$(debian_source_versions "$package")" ] && [ "${debian_source_updated:-}" != yes ]; then
    # The lists of sources may be older than the entries.
    [ "$(id -u)" -ne 0 ] || { apt-get update >&2 && debian_source_updated=yes; }
  fi
  work=$(mktemp -d)
  chmod 755 "$work"
  fetched=
  if [ -z "$version" ]; then
    debian_source_fetch "$package" "$work" && fetched=$package
  else
    debian_source_fetch "$package=$version" "$work" && fetched=$version
    if [ -z "$fetched" ]; then
      # This mirror lacks that version's source (a security update's, say):
      # the newest that it has of the same upstream version, whose
      # differences from it are Debian's patches alone. The tests that
      # compare the bytes the build makes with the Linux programs' are what
      # tell whether those patches matter here.
      upstream=$(debian_upstream_version "$version")
      for other in $(debian_source_versions "$package"); do
        [ "$other" != "$version" ] || continue
        [ "$(debian_upstream_version "$other")" = "$upstream" ] || continue
        rm -rf "$work"
        work=$(mktemp -d)
        chmod 755 "$work"
        if debian_source_fetch "$package=$other" "$work"; then
          debian_source_say "$package: the source of $version could not be fetched; using $other, of the same upstream version $upstream"
          fetched=$other
          break
        fi
      done
    fi
  fi
  if [ -z "$fetched" ]; then
    # A mirror that has the package's original source but lost its Debian
    # part: the original source, without Debian's patches.
    original=$(ls "$work/$package"_*.orig.tar.* 2>/dev/null | head -n 1)
    [ -n "$original" ] || {
      rm -rf "$work"
      debian_source_say "apt-get source $package${version:+=$version} failed, and no source of the same upstream version could be fetched"
      exit 1
    }
    debian_source_say "$package: only $(basename "$original") could be fetched; unpacking it without Debian's patches"
    mkdir "$work/$package-orig"
    tar -xf "$original" -C "$work/$package-orig" --strip-components=1
  fi
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$unpacked" ] || { rm -rf "$work"; debian_source_say "apt-get source $package unpacked nothing"; exit 1; }
  mkdir -p "$(dirname "$destination")"
  mv "$unpacked" "$destination"
  rm -rf "$work"
  debian_source_say "$(basename "$unpacked") unpacked into $destination"
}
