# What zsh's completion system offers for a command line: runs an interactive zsh in a
# pseudo-terminal with the completion file on its fpath, presses Tab after the line and prints
# every match the completion adds, one a line, in the order added.
#   zsh -f zsh_capture.zsh COMPLETION-FILE 'tindravel timer=st'
zmodload zsh/zpty
local file=$1 line=$2 folder=$(mktemp -d)
cp -- $file $folder/_tindravel
zpty -b completion zsh -f -i
zpty -w completion "PS1=''; fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -D"
# Every match passes through compadd; -O hands the matches over without adding them.
zpty -w completion 'compadd() { local -a m; builtin compadd -O m "$@"; (( $#m )) && print -rl -- "<match>"${^m}; builtin compadd "$@"; }'
# The markers are printed split in two, so that the terminal's echo of the command never
# matches them.
zpty -w completion 'zstyle ":completion:*" menu no; bindkey "^I" complete-word; print "<rea""dy>"'
local output
zpty -r completion output '*<ready>*'
zpty -w -n completion "$line"$'\t'
# Read once the completion has run: the line is dropped.
zpty -w completion $'\C-u''print "<do""ne>"'
zpty -r completion output '*<done>*'
zpty -d completion
rm -rf -- $folder
local -a matches
for output in ${(f)output}; do
    [[ $output == *'<match>'* ]] && matches+=("${${output#*<match>}%%$'\r'*}")
done
print -rl -- ${(u)matches}
