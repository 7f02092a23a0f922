### Quorvex user-interface texts, English.

-qvx = Quorvex

## Search window

search-window-title = { -qvx } ({ $count })
search-window-search-placeholder = Search
# Case-sensitivity button: sensitive, insensitive.
search-filter-case-sensitive = AA
search-filter-case-insensitive = Aa
# Regular-expression button.
search-filter-regex = /*
# Change filter: all changes, big changes, no change filter.
search-filter-change-all-changes = ch
search-filter-change-big-changes = CH
search-filter-change-all = Ch
# Kind filter: datarefs, commands, everything.
search-filter-type-datarefs = dat
search-filter-type-commands = com
search-filter-type-all = all

## Result action bar

action-copy-name = Copy name
action-copy-value = Copy value
action-watch-toggle = Watch
action-load-value = Load value
action-open-dataref-window-ro = View…
action-open-dataref-window-rw = Edit…
action-open-command-window = Details…
action-command-activate = Activate

## Dataref window

dataref-window-title = Dataref { $name }
dataref-tab-value = Value
dataref-tab-sources =
    { $source_count ->
        [one] Source (1)
       *[other] Sources ({ $source_count })
    }
dataref-value-field-label = Value: { $value }
dataref-type-writable =
    { $writable ->
        [1] writable { $dr_type }
       *[0] read-only { $dr_type }
    }
dataref-owner-plugin-field = Owner: { $owner }
dataref-owner-plugin-value-unknown = Unknown
dataref-last-change-field-label = Last change:
dataref-last-big-change-field-label = Last big change:

## Command window

command-window-title = Command { $name }
command-tab-command = Command
command-tab-history = History ({ $event_count })
command-tab-sources =
    { $source_count ->
        [one] Source (1)
       *[other] Sources ({ $source_count })
    }
command-active-field-label = Active: { $value }
command-active-field-value-never = Never
command-active-field-value-yes = Yes
command-active-field-value-no = No
command-last-active-field-label = Last active:
command_tab_command_activate_press = Activate while held
command_tab_command_activate_once = Activate once

## Source list

source-show-button = Show
source-type-deprecated = Deprecated datarefs
source-type-qvx-internal = { -qvx } internal
source-type-file = File
source-type-file-sound-event = Sound file (event: { $event })
source-type-file-obj8 = OBJ8 file ({ $desc })
source-type-ignored = Ignore list
source-type-ignored-built-in = Ignore list (built-in)
source-type-joystick-button = Joystick button
source-type-joystick-axis = Joystick axis
source-type-key-binding = Key binding ({ $key })
source-type-particle-system = Particle system
source-type-particle-system-emitter = Particle system (emitter: { $emitter })
source-type-plugin-message = Plugin message from { $plugin }
source-type-xplane-message = X-Plane message

## Keyboard shortcut descriptions

keyboard-modifier-shift = Shift
keyboard-modifier-control = Ctrl
keyboard-modifier-option = Option

## History table

command-history-header-command = Command
command-history-header-duration = Duration
command-history-header-frames = Frames
command-history-header-last-activity = Last activity
command-history-empty-single = Never used
command-history-empty-all = No commands used

## Watch window

watch-window-title = { -qvx } watch ({ $count })

## Command history

command-history-title = Command history ({ $count })

## Duration field

duration-field-now = now
duration-field-never = never

## Menu

menu-name = { -qvx }
menu-open-search = Search…
menu-open-command-history = Command history…
menu-rescan = Rescan commands and datarefs
menu-reload-aircraft = Reload aircraft
menu-reload-plugins = Reload plugins
menu-reload-scenery = Reload scenery
menu-reload-on-modification-toggle = Reload plugins on modification
menu-update-rate = Update rate
menu-update-rate-full = Full
menu-reduce-colors = Reduce colors
menu-debug-mode-toggle = Enable debug mode
menu-trace-mode-toggle = Enable trace log (slow)
menu-open-about = About { -qvx }…
