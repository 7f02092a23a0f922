### Quorvex user-interface texts, Spanish.

-qvx = Quorvex

## Search window

search-window-title = { -qvx } ({ $count })
search-window-search-placeholder = Buscar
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
search-filter-type-all = todos

## Result action bar

action-copy-name = Copiar nombre
action-copy-value = Copiar valor
action-watch-toggle = Monitorear
action-load-value = Cargar valor
action-open-dataref-window-ro = Ver…
action-open-dataref-window-rw = Editar…
action-open-command-window = Detalles…
action-command-activate = Activar

## Dataref window

dataref-window-title = Dataref { $name }
dataref-tab-value = Valor
dataref-tab-sources =
    { $source_count ->
        [one] Fuente (1)
       *[other] Fuentes ({ $source_count })
    }
dataref-value-field-label = Valor: { $value }
dataref-type-writable =
    { $writable ->
        [1] { $dr_type } escribible
       *[0] { $dr_type } de solo lectura
    }
dataref-owner-plugin-field = Creador: { $owner }
dataref-owner-plugin-value-unknown = Desconocido
dataref-last-change-field-label = Último cambio:
dataref-last-big-change-field-label = Último gran cambio:

## Command window

command-window-title = Comando { $name }
command-tab-command = Comando
command-tab-history = Historial ({ $event_count })
command-tab-sources =
    { $source_count ->
        [one] Fuente (1)
       *[other] Fuentes ({ $source_count })
    }
command-active-field-label = Activo: { $value }
command-active-field-value-never = nunca
command-active-field-value-yes = sí
command-active-field-value-no = no
command-last-active-field-label = Última vez activo:
command_tab_command_activate_press = Mantener para activar
command_tab_command_activate_once = Activar una vez

## Source list

source-show-button = Mostrar
source-type-deprecated = Datarefs obsoletos
source-type-qvx-internal = Integrado en { -qvx }
source-type-file = Archivo
# "event:" and "emitter:" stay in English: they are the file formats' own words.
source-type-file-sound-event = Archivo de sonido (event: { $event })
source-type-file-obj8 = Archivo OBJ8 ({ $desc })
source-type-ignored = Datarefs ignorados
source-type-ignored-built-in = Datarefs ignorados integrados
source-type-joystick-button = Botón del joystick
source-type-joystick-axis = Eje del joystick
source-type-key-binding = Asignación de tecla ({ $key })
source-type-particle-system = Sistema de partículas
source-type-particle-system-emitter = Sistema de partículas (emitter: { $emitter })
source-type-plugin-message = Mensaje del plugin de { $plugin }
source-type-xplane-message = Mensaje de X-Plane

## Keyboard shortcut descriptions

keyboard-modifier-shift = Mayús
keyboard-modifier-control = Ctrl
keyboard-modifier-option = Opción

## History table

command-history-header-command = Comando
command-history-header-duration = Duración
command-history-header-frames = Fotogramas
command-history-header-last-activity = Última actividad
command-history-empty-single = Nunca utilizado
command-history-empty-all = Ningún comando utilizado

## Watch window

watch-window-title = { -qvx } monitoreos ({ $count })

## Command history

command-history-title = Historial de comandos ({ $count })

## Duration field

duration-field-now = ahora
duration-field-never = nunca

## Menu

menu-name = { -qvx }
menu-open-search = Buscar…
menu-open-command-history = Historial de comandos…
menu-rescan = Volver a escanear comandos y datarefs
menu-reload-aircraft = Recargar avión
menu-reload-plugins = Recargar plugins
menu-reload-scenery = Recargar escenario
menu-reload-on-modification-toggle = Recargar plugins al modificar
menu-update-rate = Tasa de actualización
menu-update-rate-full = Completa
menu-reduce-colors = Modo daltónico
menu-debug-mode-toggle = Activar modo de depuración
menu-trace-mode-toggle = Activar registro detallado (lento)
menu-open-about = Acerca de { -qvx }…
