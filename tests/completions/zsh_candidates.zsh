# Completes each LINE in an interactive zsh on a pseudo-terminal, with compinit and the
# completion function from COMPLETIONS_DIR, and appends to OUT what each offers, then
# "=== LINE". Usage: zsh -f zsh_candidates.zsh COMPLETIONS_DIR OUT LINE...
dir=$1 out=$2
shift 2
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1= ; fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
# Every match the completion adds is written out (compadd -O, -A and -D only collect).
zpty -w shell "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a hits; builtin compadd -A hits \"\$@\"; (( \$#hits )) && print -rl -- \$hits >> ${(q)out}; }"
# One key completes the line and then marks its end, inside the line editor, so that the
# marks keep their order however long a completion takes.
zpty -w shell "capture() { local line=\$BUFFER; zle complete-word; print -r -- \"=== \$line\" >> ${(q)out}; BUFFER=; }; zle -N capture; bindkey '^T' capture"
for line in "$@"; do
    zpty -w -n shell "$line"$'\C-t'
done
zpty -w shell "print -r -- '=== done' >> ${(q)out}"
for i in {1..300}; do
    [[ -f $out && "$(tail -1 $out)" == '=== done' ]] && break
    sleep 0.1
done
zpty -d shell
