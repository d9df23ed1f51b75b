#!/usr/bin/env bash
# GUI smoke run of the desktop application on a virtual X screen (Xvfb) under
# a window manager (openbox), driven from the keyboard alone, as a user
# without a mouse would drive it:
#   1. start `orvelle` in an empty working directory; the floating zoom
#      toolbar must stand above the main window;
#   2. File > Open Assay File (Ctrl+O), type the path of a generated assay
#      into the file dialog's name field, Enter: the assay is listed under
#      "Assay";
#   3. in the tree (which has the keyboard), Down to the assay and Space: it
#      is checked;
#   4. Computation > Background computation (Alt+F, Right three times, B):
#      NAME_1-LOG.bgr is written into the working directory and listed under
#      "Evaluated Background";
#   5. Down twice to the result and Enter: a matrix window opens in the work
#      area;
#   6. take a picture of the screen and check that the matrix is drawn where
#      it opens (the work area's top left corner) and that the result file is
#      the one orvelle-batch writes for the same assay;
#   7. Ctrl++ zooms the matrix in: its squares cover more of the screen;
#   8. Close All (Ctrl+Shift+W) gives the keyboard back to the tree; File >
#      Clear All Files From Tree (Alt+F, T), open a screen of 6,000 plates
#      and check it as above; File > Save Report (Alt+F, R), type a name,
#      Enter, and press Escape while the report is being made: the
#      computation stops, says so, and no report (nor any other new file) is
#      left in the working directory;
#   9. quit with Ctrl+Q: the application must end cleanly.
#
# Usage: smoke.sh ORVELLE ORVELLE_BATCH OUT_DIR
# The picture of the last screen is left in OUT_DIR (smoke-screen.png, or
# smoke-failure.png with the reason when a step fails).
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 ORVELLE ORVELLE_BATCH OUT_DIR" >&2
  exit 2
fi
app=$(realpath "$1")
batch=$(realpath "$2")
out=$(mkdir -p "$3" && cd "$3" && pwd)

# ------------------------------------------------------------- outer part
# Checks the tools and starts the inner part on a fresh virtual screen, with
# a hard limit on the whole run.
if [ -z "${ORVELLE_SMOKE_INNER:-}" ]; then
  for tool in xvfb-run xdotool xauth openbox xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
      echo "smoke.sh: $tool not found: skipped (Debian packages xvfb, xauth, xdotool, openbox, x11-utils)" >&2
      exit 77
    fi
  done
  # The pictures are taken and read with ImageMagick's import and stream
  # (orvelle.sh installs it with the other test tools).
  if ! command -v import >/dev/null || ! command -v stream >/dev/null; then
    echo "smoke.sh: ImageMagick (import, stream) not found: skipped (Debian package imagemagick)" >&2
    exit 77
  fi
  rm -f "$out/smoke-screen.png" "$out/smoke-failure.png"
  # timeout signals its whole process group: xvfb-run, the X server, this
  # script's inner part and the application. The toolkit gets a fixed
  # setting: no desktop's platform theme (so the file dialog is the
  # toolkit's own), no scaling, no style override.
  exec timeout --kill-after=10 120 \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    env -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR \
        -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR -u QT_ENABLE_HIGHDPI_SCALING \
        -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
        ORVELLE_SMOKE_INNER=1 bash "$0" "$app" "$batch" "$out"
fi

# ------------------------------------------------------------- inner part
deadline=100  # seconds; the outer limit of 120 is the last resort
work=$(mktemp -d)
# What the application keeps between runs (the dialogs' directory, the recent
# files) starts empty and stays out of the user's own settings.
export XDG_CONFIG_HOME="$work/config"
app_pid=""
step="start"
shot="$work/screen.png"
rgb="$work/screen.rgb"
width=0

# True while the application runs (an ended one stays a zombie until it is
# waited for, and a zombie still answers kill -0).
alive() {
  [ -n "$app_pid" ] && [ -r "/proc/$app_pid/stat" ] \
    && [ "$(sed 's/.*) //' "/proc/$app_pid/stat" | cut -d' ' -f1)" != Z ]
}

wm_pid=""
cleanup() {
  if alive; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke.sh: FAILED at step '$step': $*" >&2
  import -window root "$out/smoke-failure.png" 2>/dev/null \
    && echo "smoke.sh: the screen is in $out/smoke-failure.png" >&2
  echo "smoke.sh: visible windows:" >&2
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "  $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xdotool getwindowgeometry "$id" 2>/dev/null | tr -s '\n ' ' ')" >&2
  done
  echo "smoke.sh: files in the working directory: $(cd "$work/run" 2>/dev/null && printf '%s ' ./*)" >&2
  if [ -s "$work/app.log" ]; then
    echo "smoke.sh: the application's output:" >&2
    tail -n 20 "$work/app.log" >&2
  fi
  exit 1
}

check_time() {
  [ "$SECONDS" -lt "$deadline" ] || fail "the run took more than $deadline seconds"
}

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_until() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    check_time
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.2
  done
}

app_alive() { alive || fail "the application ended unexpectedly"; }
ended() { ! alive; }

# The screen as a picture (for the record) and as raw RGB bytes (for reading).
screen() {
  import -window root "$shot" && stream -map rgb -storage-type char "$shot" "$rgb"
}

# pixels X Y W H: "x y r g b" for every pixel of a rectangle of the last
# screen. (Readers take the whole list: one that stopped early would end the
# script through the broken pipe.)
pixels() {
  local x=$1 y=$2 w=$3 h=$4
  od -An -v -tu1 -w$((width * 3)) "$rgb" \
    | awk -v x0="$x" -v y0="$y" -v w="$w" -v h="$h" \
        'NR > y0 && NR <= y0 + h { for (i = 0; i < w; ++i) { f = (x0 + i) * 3 + 1;
                                     print x0 + i, NR - 1, $f, $(f + 1), $(f + 2) } }'
}

# The category symbols of the tree's five roots are yellow discs.
# shellcheck disable=SC2016  # an awk condition, expanded by awk
yellow='$3 > 200 && $4 > 200 && $5 < 100'

# Finds the roots of the tree on the last screen: sets root_x (the column of
# their symbols) and roots (the centre line of every root, top to bottom).
# False while the tree is not drawn.
find_roots() {
  local first
  first=$(pixels 0 0 60 320 | awk "!found && $yellow { print \$1, \$2; found = 1 }")
  [ -n "$first" ] || return 1
  local y=${first#* }
  # The symbol's centre column: the middle of the yellow run a little below
  # its top.
  root_x=$(pixels 0 $((y + 2)) 60 1 | awk "$yellow { if (a == \"\") a = \$1; b = \$1 } END { print int((a + b) / 2) }")
  roots=$(pixels "$root_x" 0 1 320 | awk "$yellow { if (!run) { s = \$2 }; run = 1; e = \$2; next }
                                         run { print int((s + e) / 2); run = 0 }")
  [ "$(echo "$roots" | wc -l)" -eq 5 ]
}

# Sets first_row (the centre line of the first row) and pitch (the row
# height) from the five roots of an empty tree, which stand in rows 1 to 5.
measure_rows() {
  screen || return 1
  find_roots || return 1
  first_row=$(echo "$roots" | sed -n 1p)
  pitch=$(( ($(echo "$roots" | sed -n 5p) - first_row) / 4 ))
  [ "$pitch" -gt 8 ]
}

# roots_at ROW...: true when the five roots stand in those rows (1-based),
# that is when the files listed under them are in the tree.
roots_at() {
  screen || return 1
  find_roots || return 1
  local expected="" row
  for row in "$@"; do
    expected+="$((first_row + (row - 1) * pitch))"$'\n'
  done
  # A pixel of tolerance for the rounding of the centres.
  paste <(echo "$roots") <(printf '%s' "$expected") \
    | awk '{ d = $1 - $2; if (d < -1 || d > 1) bad = 1 } END { exit bad }'
}

# The left edge of the check box of the file in ROW: the first dark pixel on
# the row's centre line right of the root symbols.
box_left() {
  local y=$((first_row + ($1 - 1) * pitch))
  pixels $((root_x + 6)) "$y" 60 1 | awk '!found && $3 + $4 + $5 < 300 { print $1; found = 1 }'
}

# True when the check box whose left edge is X in ROW shows its check mark
# (dark pixels inside the box, which is white when unchecked).
checked() {
  local x=$1 y=$((first_row + ($2 - 1) * pitch))
  screen || return 1
  [ "$(pixels $((x + 2)) $((y - 3)) 8 7 | awk '$3 + $4 + $5 < 300 { n++ } END { print n + 0 }')" -gt 3 ]
}

focus_main() {
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  sleep 0.3
}

# The pointer waits outside the main window, where no tooltip (the tree
# shows each file's path, the matrix each well's value) can cover what the
# pictures look at. It clicks nothing: the run is driven by keys alone.
rest_pointer() { xdotool mousemove 1000 760; }

dialog_open() { xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; }
dialog_closed() { ! dialog_open; }
save_dialog_open() { xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1; }
save_dialog_closed() { ! save_dialog_open; }
# open_with_ctrl_o PATH: opens PATH through File > Open's dialog, by keys.
open_with_ctrl_o() {
  focus_main
  xdotool key ctrl+o
  # A key pressed before the window took the focus is lost: one more try. (A
  # second Ctrl+O that reaches the open dialog does nothing there.)
  if ! wait_until 5 dialog_open; then
    focus_main
    xdotool key ctrl+o
    wait_until 10 dialog_open || fail "the open file dialog did not appear after Ctrl+O"
  fi
  local dialog
  dialog=$(xdotool search --onlyvisible --name '^Open$' | head -n 1)
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
  sleep 0.5
  # The name field has the focus when the dialog opens.
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  sleep 0.5
  xdotool key Return
  # A completion list may take the first Enter.
  if ! wait_until 3 dialog_closed; then
    xdotool key Return
    wait_until 10 dialog_closed || fail "the file dialog did not close after the path was entered"
  fi
}
message_open() { xdotool search --onlyvisible --name '^Orvelle$' >/dev/null 2>&1; }
message_closed() { ! message_open; }

# ------------------------------------------------------------------ steps
step="start the window manager"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 20 wm_running || fail "openbox did not start"

step="generate the assay"
mkdir -p "$work/run" "$work/in" "$work/cli"
assay="$work/in/plate_run.mtr"
"$batch" generate --plates 40 --rows 8 --columns 12 --seed 3 --edge-effect 8 --drift-wells 20 --drift 0.2 \
  --hit-rate 0.01 "$assay" >/dev/null || fail "orvelle-batch generate failed"
# A screen large enough that its report takes seconds: long enough to be
# stopped by a key.
large="$work/in/large_run.mtr"
"$batch" generate --plates 6000 --rows 32 --columns 48 --seed 3 --edge-effect 8 "$large" >/dev/null \
  || fail "orvelle-batch generate failed"

step="start the application"
cd "$work/run"
"$app" -platform xcb >"$work/app.log" 2>&1 &
app_pid=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^ Orvelle$' 2>/dev/null | head -n 1) || true
[ -n "$main" ] || fail "the main window ' Orvelle' did not appear within 20 seconds"
app_alive
width=$(xdotool getdisplaygeometry | cut -d' ' -f1)
wait_until 20 measure_rows || fail "the file tree with its five roots was not drawn"

rest_pointer

step="the zoom toolbar above the main window"
toolbar=$(timeout 10 xdotool search --sync --onlyvisible --name '^Zoom$' 2>/dev/null | head -n 1) || true
[ -n "$toolbar" ] || fail "the zoom toolbar did not appear"
# The window manager's stacking order runs from the bottom to the top.
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
position() {
  local i=0 id
  for id in $stacking; do
    [ $((id)) -eq "$1" ] && { echo "$i"; return; }
    i=$((i + 1))
  done
  echo -1
}
main_at=$(position "$main")
toolbar_at=$(position "$toolbar")
[ "$main_at" -ge 0 ] && [ "$toolbar_at" -gt "$main_at" ] \
  || fail "the toolbar is not above the main window (stacking positions $toolbar_at and $main_at)"

step="open the assay through the file dialog"
open_with_ctrl_o "$assay"
app_alive
wait_until 10 roots_at 1 3 4 5 6 || fail "the assay was not listed under 'Assay' (second row)"

step="check the assay with Space"
box=$(box_left 2)
[ -n "$box" ] || fail "no check box found in the second row of the tree"
focus_main
# The tree has the keyboard: Home selects the first root, Down the assay.
xdotool key Home
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key space
wait_until 5 checked "$box" 2 || fail "the assay's check box did not become checked after Space"

step="run Background computation"
focus_main
# "&Copy" and "&Computation" share the mnemonic C, so Alt+C need not open the
# Computation menu: open File (Alt+F) and walk right past Copy and View.
xdotool key alt+f
sleep 0.3
xdotool key Right
sleep 0.2
xdotool key Right
sleep 0.2
xdotool key Right
sleep 0.3
xdotool key b
result="$work/run/plate_run_1-LOG.bgr"
wait_until 30 test -s "$result" || fail "no $result was written"
app_alive
wait_until 10 roots_at 1 3 5 6 7 \
  || fail "the result was not listed under 'Evaluated Background' (fourth row)"

step="compare the result with orvelle-batch"
"$batch" background --workdir "$work/cli" "$assay" >/dev/null || fail "orvelle-batch background failed"
cmp "$result" "$work/cli/plate_run_1-LOG.bgr" >&2 \
  || fail "the application's .bgr differs from the one orvelle-batch writes"

step="open the matrix window"
# Work area: right of the left pane and below the menu bar, white where
# nothing is drawn; found on the main window's bottom line and on a column
# right of the floating toolbar.
# (xwininfo gives the absolute place; xdotool adds a window manager's frame
# offset twice.)
geometry=$(xwininfo -id "$main")
win_x=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left X: *//p')
win_y=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left Y: *//p')
win_w=$(echo "$geometry" | sed -n 's/^ *Width: *//p')
win_h=$(echo "$geometry" | sed -n 's/^ *Height: *//p')
screen || fail "cannot take a picture of the screen"
area_x=$(pixels "$win_x" $((win_y + win_h - 5)) "$win_w" 1 \
           | awk '!found && $1 > 100 && $3 == 255 && $4 == 255 && $5 == 255 { print $1; found = 1 }')
area_y=$(pixels $((win_x + win_w - 60)) "$win_y" 1 "$win_h" \
           | awk '!found && $3 == 255 && $4 == 255 && $5 == 255 { print $2; found = 1 }')
if [ -z "$area_x" ] || [ -z "$area_y" ]; then fail "the work area was not found"; fi
area_w=$((win_x + win_w - area_x))
area_h=$((win_y + win_h - area_y))

# The tree still has the keyboard, on the assay: Down twice to the result,
# Enter shows it.
focus_main
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return

# The matrix window opens at the top left corner of the work area; its cells
# are coloured between blue (low) and red (high): the edges of the plates
# read high, the middle low.
matrix_drawn() {
  screen || return 1
  local counts
  counts=$(pixels "$area_x" "$area_y" "$area_w" "$area_h" \
             | awk '$3 > 200 && $4 < 170 && $5 < 170 { red++ } $5 > 200 && $3 < 170 && $4 < 170 { blue++ }
                    END { print red + 0, blue + 0 }')
  matrix_red=${counts% *}
  matrix_blue=${counts#* }
  [ "$matrix_red" -gt 300 ] && [ "$matrix_blue" -gt 300 ]
}
matrix_red=0
matrix_blue=0
wait_until 15 matrix_drawn \
  || fail "no matrix drawn in the work area ($matrix_red red, $matrix_blue blue pixels)"

step="check the picture"
# Where the matrix opens, well inside its first cells, the work area's white
# background must be covered.
covered=$(pixels $((area_x + 40)) $((area_y + 60)) 60 60 \
            | awk '!($3 == 255 && $4 == 255 && $5 == 255) { n++ } END { print n + 0 }')
[ "$covered" -gt 2700 ] || fail "the matrix's first cells are not drawn ($covered of 3600 pixels coloured)"
cp "$shot" "$out/smoke-screen.png"
echo "smoke.sh: matrix drawn ($matrix_red red, $matrix_blue blue pixels, $covered of 3600 covered" \
     "where it opens); the screen is in $out/smoke-screen.png" >&2

step="zoom in with Ctrl++"
before=$((matrix_red + matrix_blue))
zoomed() {
  matrix_drawn || true
  [ $((matrix_red + matrix_blue)) -gt $((before + before / 10)) ]
}
focus_main
xdotool key ctrl+plus
wait_until 10 zoomed \
  || fail "Ctrl++ did not zoom the matrix in ($before coloured pixels before, $((matrix_red + matrix_blue)) after)"
cp "$shot" "$out/smoke-screen.png"
echo "smoke.sh: Ctrl++ zoomed the matrix in ($before coloured pixels before, $((matrix_red + matrix_blue)) after)" >&2

step="close the display windows and list the large screen alone"
focus_main
xdotool key ctrl+shift+w
sleep 0.5
xdotool key alt+f
sleep 0.3
xdotool key t
sleep 0.5
open_with_ctrl_o "$large"
# The keyboard is in the tree again, though a matrix window had it: Home
# and Down select the screen, in the second row when it is the only file
# (a selected root would not show its symbol's colour).
focus_main
xdotool key Home
sleep 0.2
xdotool key Down
wait_until 10 roots_at 1 3 4 5 6 || fail "the large screen is not the only file, under 'Assay' (second row)"
xdotool key space
wait_until 5 checked "$box" 2 || fail "the large screen's check box did not become checked after Space"

step="stop a report by Escape"
listing() { (cd "$work/run" && ls -A); }
before_report=$(listing)
focus_main
xdotool key alt+f
sleep 0.3
xdotool key r
wait_until 10 save_dialog_open || fail "the save dialog of Save Report did not appear"
dialog=$(xdotool search --onlyvisible --name '^Save As$' | head -n 1)
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "$work/run/report.html"
sleep 0.5
xdotool key Return
if ! wait_until 3 save_dialog_closed; then
  xdotool key Return
  wait_until 10 save_dialog_closed || fail "the save dialog did not close after the name was entered"
fi
# The report of 6,000 plates of 1,536 wells takes seconds; Escape comes
# while it runs.
sleep 0.3
focus_main
xdotool key Escape
wait_until 30 message_open || fail "no message came after Escape stopped the report"
[ ! -e "$work/run/report.html" ] || fail "the stopped report was written"
[ "$(listing)" = "$before_report" ] \
  || fail "the stopped report left files: $(listing | tr '\n' ' ') (before: $(echo "$before_report" | tr '\n' ' '))"
box=$(xdotool search --onlyvisible --name '^Orvelle$' | head -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key Return
wait_until 10 message_closed || fail "the message did not close on Enter"
app_alive
echo "smoke.sh: Escape stopped the report; nothing was written" >&2

step="quit"
focus_main
xdotool key ctrl+q
wait_until 15 ended || fail "the application did not end after Ctrl+Q"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the application ended with status $status"
echo "smoke.sh: passed in $SECONDS seconds" >&2
