/*
 * Loads the user's aircraft again by asking the host for the model of aircraft 0, the user's own,
 * and handing its path back; failures are only logged.
 */
#include "qvxplugin/actions.h"

#include "support/log.h"
#include "xplm-zq/xplm/planes.h"

namespace qvxplugin::actions {

void reload_current_aircraft()
{
    namespace planes = xplm_zq::xplm::planes;
    auto aircraft = planes::get_nth_aircraft_model(0);
    if (!aircraft) {
        QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
        return;
    }
    if (auto loaded = planes::set_users_aircraft(aircraft->path); !loaded)
        QVX_ERROR("Error setting user's aircraft: {}", loaded.error().message());
}

} // namespace qvxplugin::actions
