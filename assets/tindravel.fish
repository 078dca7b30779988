# fish completion for tindravel: the start-up options, the control words and the icon numbers,
# --help and --version. Every argument is one word, name=value; a word that ends in "=" waits
# for its value.
complete -c tindravel -f

complete -c tindravel -a time= -d 'Count down this many seconds'
complete -c tindravel -a message= -d 'The message; <br> starts a new line'
complete -c tindravel -a caption= -d 'The window title'
complete -c tindravel -a icon=0 -d 'Application icon'
complete -c tindravel -a icon=1 -d 'Error icon'
complete -c tindravel -a icon=2 -d 'Question icon'
complete -c tindravel -a icon=3 -d 'Warning icon'
complete -c tindravel -a icon=4 -d 'Information icon'
complete -c tindravel -a icon=5 -d 'Computer icon'
complete -c tindravel -a icon=6 -d 'Warning icon'
complete -c tindravel -a icon=7 -d 'Error icon'
complete -c tindravel -a beepstart= -d 'Play the tones once fewer seconds are left'

complete -c tindravel -a timer=stop -d 'Pause the countdown'
complete -c tindravel -a timer=restart -d 'Resume a paused countdown'
complete -c tindravel -a timer=end -d 'Close the dialog'
complete -c tindravel -a timer=add= -d 'Add seconds to the time left'
complete -c tindravel -a timer=status -d 'Print the state and the time left'
complete -c tindravel -a timer=status=json -d 'Print the status as JSON'
complete -c tindravel -a timer=watch -d 'Print the status at each change'
complete -c tindravel -a timer=watch=json -d 'Print the status as JSON at each change'

complete -c tindravel -l help -d 'Show the usage and exit'
complete -c tindravel -l version -d 'Show the version and exit'
