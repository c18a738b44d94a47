#!/bin/sh
# Screenshot of one terminal under Xvfb ($DISPLAY) showing halvoren --dry-run's first screen.
# Usage: shoot.sh TERMINAL HALVOREN OUT.png. The program runs without the right to set the
# clock; the terminal sets TERM and COLORTERM as it does by itself (COLORTERM is cleared first).
# SHOOT_SIZE (columns x rows, 80x25 unless set) sizes the xterm window.
set -u
terminal=$1 program=$2 out=$3
unset COLORTERM
run="setpriv --bounding-set -sys_time --inh-caps -sys_time $program --dry-run"
font=DejaVuSansMono
# Each terminal in a session of its own, ended whole after the shot.
start() { setsid "$@" & pid=$!; }
case $terminal in
  xterm) start xterm -fa "$font" -fs 13 -geometry "${SHOOT_SIZE:-80x25}+0+0" -e sh -c "$run" ;;
  urxvt) start urxvt -fn "xft:$font:pixelsize=17" -geometry 80x25+0+0 -e sh -c "$run" ;;
  st) start st -f "$font:pixelsize=17" -g 80x25+0+0 -e sh -c "$run" ;;
  mlterm) start mlterm --fontsize=13 -g 80x25+0+0 -e sh -c "$run" ;;
  kitty) start env LIBGL_ALWAYS_SOFTWARE=1 kitty -o font_size=13 -o remember_window_size=no \
           -o initial_window_width=80c -o initial_window_height=25c -o window_padding_width=0 \
           sh -c "$run" ;;
  alacritty) start env LIBGL_ALWAYS_SOFTWARE=1 alacritty -o window.dimensions.columns=80 \
               -o window.dimensions.lines=25 -o font.size=13 -e sh -c "$run" ;;
  xfce4-terminal) start dbus-run-session xfce4-terminal --disable-server --geometry 80x25+0+0 \
                    -x sh -c "$run" ;;
  sakura) start dbus-run-session sakura -c 80 -r 25 -x "sh -c '$run'" ;;
  konsole) start env QT_QPA_PLATFORM=xcb dbus-run-session konsole --separate --nofork \
             --hide-menubar --hide-tabbar -p TerminalColumns=80 \
             -p TerminalRows=25 -e sh -c "$run" ;;
  tmux) start xterm -fa "$font" -fs 13 -geometry 80x26+0+0 -e tmux -L h20shot -f /dev/null \
          new-session "$run" ;;
  screen) start xterm -fa "$font" -fs 13 -geometry 80x25+0+0 -e screen -S h20shot -c /dev/null \
            sh -c "$run" ;;
esac
sleep "${SHOOT_WAIT:-4}"
import -window root "$out"
[ "$terminal" = tmux ] && tmux -L h20shot kill-server 2>/dev/null
[ "$terminal" = screen ] && screen -S h20shot -X quit 2>/dev/null
kill -- "-$pid" 2>/dev/null
sleep 1
kill -9 -- "-$pid" 2>/dev/null
# The next shot starts on an empty screen.
for _ in $(seq 50); do xdotool search --onlyvisible --name . >/dev/null 2>&1 || break; sleep 0.2; done
