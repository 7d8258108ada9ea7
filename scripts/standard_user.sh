# The standard-user set-up of the tests: an unprivileged account that runs
# the program, with a Wine prefix of its own whose drive_c belongs to root
# (mode 755). As on Windows, where the root of drive C takes no new file
# from a standard user, the program cannot write at C:\ there, while the
# profile below drive_c/users stays the account's own.
# Sourced after lib.sh, not run.

TAVRIN_USER="${TAVRIN_USER:-tavrin-user}"
TAVRIN_USER_SUDO=""
[ "$(id -u)" -eq 0 ] || TAVRIN_USER_SUDO="sudo -n"

# Decides whether the set-up can be made and where: exports TAVRIN_USER and
# TAVRIN_USER_PREFIX (below the account's home, which it can reach whatever
# the rights of the build folder, named after $1, the folder of the run that
# owns it, so that runs and their shards test side by side), or
# TAVRIN_USER_SKIP with the reason it cannot. Makes the account when it is
# missing.
tavrin_standard_user_plan() {
  export TAVRIN_USER
  unset TAVRIN_USER_PREFIX TAVRIN_USER_SKIP
  TAVRIN_USER_SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      TAVRIN_USER_SUDO="sudo -n"
    else
      export TAVRIN_USER_SKIP="neither root nor password-less sudo: no account can be made to run the program as a standard user"
      tavrin_log "standard-user tests skipped: $TAVRIN_USER_SKIP"
      return 0
    fi
  fi
  if ! id -u "$TAVRIN_USER" >/dev/null 2>&1; then
    tavrin_log "creating the unprivileged account $TAVRIN_USER (it stays for later runs: userdel -r $TAVRIN_USER removes it)"
    # Another checkout's run may make it at the same moment.
    $TAVRIN_USER_SUDO useradd --create-home --user-group --shell /usr/sbin/nologin "$TAVRIN_USER" ||
      id -u "$TAVRIN_USER" >/dev/null
  fi
  local home
  home="$(getent passwd "$TAVRIN_USER" | cut -d: -f6)"
  export TAVRIN_USER_PREFIX="$home/wine-$(printf '%s' "$1" | sha1sum | cut -c1-12)"
}

# A command run by the account in its prefix, detached from our streams.
tavrin_as_user() {
  local home
  home="$(getent passwd "$TAVRIN_USER" | cut -d: -f6)"
  $TAVRIN_USER_SUDO runuser -u "$TAVRIN_USER" -- env -u XAUTHORITY HOME="$home" USER="$TAVRIN_USER" \
    LOGNAME="$TAVRIN_USER" WINEPREFIX="$TAVRIN_USER_PREFIX" WINEARCH="$WINEARCH" WINEDEBUG="$WINEDEBUG" \
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES" \
    DISPLAY="$DISPLAY" LANG="${LANG:-C.UTF-8}" "$@" </dev/null >/dev/null 2>&1
}

# Makes the account's prefix anew, with its wineserver and services running.
# Needs the display (tavrin_display) and the plan.
tavrin_standard_user_prefix() {
  [ -n "${TAVRIN_USER_PREFIX:-}" ] || return 0
  # The account reaches the display by its name, whatever the display's cookie.
  if command -v xhost >/dev/null 2>&1; then
    xhost "+SI:localuser:$TAVRIN_USER" >/dev/null 2>&1 || tavrin_log "xhost could not grant $TAVRIN_USER the display"
  fi
  tavrin_as_user wineserver -k || true
  # The prefix is made anew, marked as the scripts' own; a folder there
  # without the mark is left as it is, and the tests that need it skipped.
  if $TAVRIN_USER_SUDO test -e "$TAVRIN_USER_PREFIX" && ! $TAVRIN_USER_SUDO test -f "$TAVRIN_USER_PREFIX/$TAVRIN_MARKER"; then
    tavrin_log "not replacing $TAVRIN_USER_PREFIX: it has no $TAVRIN_MARKER marker, so these scripts did not make it"
    return 1
  fi
  $TAVRIN_USER_SUDO rm -rf --one-file-system "$TAVRIN_USER_PREFIX"
  tavrin_log "preparing the standard user's Wine prefix $TAVRIN_USER_PREFIX"
  $TAVRIN_USER_SUDO install -d -m 755 -o "$TAVRIN_USER" -g "$(id -gn "$TAVRIN_USER")" "$TAVRIN_USER_PREFIX"
  printf 'Made by the Tavrin test command; deleted when its run ends.\n' |
    $TAVRIN_USER_SUDO tee "$TAVRIN_USER_PREFIX/$TAVRIN_MARKER" >/dev/null
  tavrin_as_user wineserver -p || true
  tavrin_as_user wineboot -i || true
  tavrin_as_user wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f || true
  tavrin_as_user wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS PGothic' /t REG_SZ /d IPAPGothic /f || true
  # The account's shell folders become its prefix's own, as in the tests' prefixes.
  tavrin_profile_of_its_own "$TAVRIN_USER_PREFIX" "$TAVRIN_USER_SUDO runuser -u $TAVRIN_USER --"
  $TAVRIN_USER_SUDO chown root:root "$TAVRIN_USER_PREFIX/drive_c"
  $TAVRIN_USER_SUDO chmod 755 "$TAVRIN_USER_PREFIX/drive_c"
  tavrin_as_user wineboot || true
}

# Ends the account's wineserver (and with it the programs of its prefix) and
# deletes the prefix, which the scripts made. The account stays.
tavrin_standard_user_stop() {
  [ -n "${TAVRIN_USER_PREFIX:-}" ] || return 0
  $TAVRIN_USER_SUDO test -d "$TAVRIN_USER_PREFIX" || return 0
  tavrin_as_user wineserver -k || true
  if $TAVRIN_USER_SUDO test -f "$TAVRIN_USER_PREFIX/$TAVRIN_MARKER"; then
    $TAVRIN_USER_SUDO rm -rf --one-file-system "$TAVRIN_USER_PREFIX"
  fi
}
