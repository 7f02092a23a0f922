-- Turns the beacon on whenever the battery is switched on.
dataref("battery_on", "sim/cockpit/electrical/battery_on", "readonly")
dataref("beacon_on", "sim/cockpit2/switches/beacon_on", "writable")

function cockpit_lights_follow_battery()
    if battery_on == 1 and beacon_on == 0 then
        command_once("sim/lights/beacon_lights_toggle")
    end
end

do_often("cockpit_lights_follow_battery()")
