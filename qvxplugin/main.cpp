// The plug-in binary's constructor for the entry layer.
#include "qvxplugin/plugin.h"

namespace xplm::plugin {

support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    auto wrapper = QVX_TRY(qvxplugin::QVXPluginWrapper::start());
    return std::unique_ptr<Plugin>(std::move(wrapper));
}

} // namespace xplm::plugin
