#!/bin/bash
# Each foreign sequence, with text after it, written to the terminal of halvoren --dry-run in a
# real tmux (80 x 25, no status line), then Ctrl+L: whether the pane shows the form exactly as
# before, cell for cell and in its colours (capture-pane -e), and on the normal screen.
# Usage: repaint_in_tmux.sh HALVOREN. The program runs without the right to set the clock.
set -u
program=$1
socket=h20repaint
declare -a names=(scroll-region+origin reverse-video insert-mode G0-line-drawing SO
                  autowrap-off autowrap-on alternate-screen alternate-screen-left full-reset
                  DECALN cursor-saved-in-other-colours)
declare -a bytes=('\e[5;10r\e[?6h' '\e[?5h' '\e[4h' '\e(0' '\e)0\016' '\e[?7l' '\e[?7h'
                  '\e[?1049h' '\e[?1049h\e[?1049l' '\ec' '\e#8' '\e[1;7;31m\e(0\e7\e[0m\e[?1049h')
for i in "${!names[@]}"; do
  tmux -L $socket -f /dev/null new-session -d -x 80 -y 25 \
    "setpriv --bounding-set -sys_time --inh-caps -sys_time $program --dry-run"
  tmux -L $socket set -g status off
  sleep 1.5
  before=$(tmux -L $socket capture-pane -p -e)
  tty=$(tmux -L $socket display -p '#{pane_tty}')
  printf "${bytes[$i]}"'\e[5;3Hforeign text\r\nlqqk more' > "$tty"
  sleep 0.3
  tmux -L $socket send-keys C-l
  sleep 0.7
  after=$(tmux -L $socket capture-pane -p -e)
  alternate=$(tmux -L $socket display -p '#{alternate_on}')
  if [ "$before" = "$after" ] && [ "$alternate" = 0 ]; then verdict="the form exactly"; else
    verdict="DIFFERS (alternate screen $alternate, $(diff <(echo "$before") <(echo "$after") | grep -c '^>') rows)"
  fi
  printf '%-32s %s\n' "${names[$i]}" "$verdict"
  tmux -L $socket kill-server
  sleep 0.3
done
