// The test variant's constructor for the entry layer: the plug-in itself, answering the test
// messages (messages.h) before it hands every other message on.
#include "qvxplugin/plugin.h"
#include "qvxplugin/testing/messages.h"
#include "qvxplugin/testing/widget_dump.h"
#include "support/log.h"

#include <fstream>

namespace qvxplugin::testing {
namespace {

// Decorates the real wrapper, which it owns: the lifecycle calls pass through unchanged, while
// custom_message takes out three ids before the inner object can see them.
class TestingPlugin final : public xplm::plugin::Plugin {
public:
    explicit TestingPlugin(std::unique_ptr<QVXPluginWrapper> inner)
        : m_inner(std::move(inner))
    {
    }

    xplm::plugin::PluginInfo info() override { return m_inner->info(); }
    void plane_loaded(std::intptr_t index) override { m_inner->plane_loaded(index); }
    void entered_vr() override { m_inner->entered_vr(); }
    void exiting_vr() override { m_inner->exiting_vr(); }
    void datarefs_added() override { m_inner->datarefs_added(); }
    void custom_message(int from, std::uint32_t message, std::intptr_t param) override
    {
        switch (message) {
        case MSG_OPEN_ABOUT:
            // A failed borrow means the plug-in object is being changed at this moment; the
            // message is then dropped without a log line.
            if (auto object = m_inner->plugin().try_borrow())
                (*object)->open_about_window();
            return;
        case MSG_DUMP_WIDGETS:
            if (param)
                dump_widgets(reinterpret_cast<const char*>(param));
            return;
        case MSG_OPEN_REF_WINDOW:
            // The parameter carries an address. Null is ignored, and the text is used before this
            // call returns, so the sender needs to keep it just that long.
            if (param)
                open_ref_window(reinterpret_cast<const char*>(param));
            return;
        default:
            m_inner->custom_message(from, message, param);
        }
    }

private:
    void open_ref_window(std::string_view name) const
    {
        auto object = m_inner->plugin().try_borrow();
        if (!object)
            return;
        std::optional<support::Shared<search::RefRecord>> record;
        // The record's handle is taken out within this statement, so the catalogue's borrow ends
        // before the window is opened. A catalogue in use leaves `record` empty and is logged
        // below like an unknown name.
        if (auto refs = (*object)->catalogue().try_borrow())
            record = (*refs)->find(name);
        if (!record) {
            QVX_ERROR("No record named {} to open", name);
            return;
        }
        if (auto opened = (*object)->open_ref_window(*record); !opened)
            QVX_ERROR("Error opening ref window for {}: {}", name, opened.error().full());
    }

    void dump_widgets(const char* path) const
    {
        std::string text;
        // The text is gathered before the file is opened. A window or toolkit in use is left out;
        // if the plug-in object itself is in use, the file is still replaced, by an empty one.
        if (auto object = m_inner->plugin().try_borrow())
            for (const auto& window : (*object)->live_windows())
                if (auto top = window.try_borrow())
                    if (auto toolkit = (*top)->get_window().try_borrow())
                        text += dump_widget_tree(**toolkit);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            QVX_ERROR("Could not write the widget dump to {}", path);
    }

    std::unique_ptr<QVXPluginWrapper> m_inner;
};

} // namespace
} // namespace qvxplugin::testing

namespace xplm::plugin {

support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    // A failed start leaves the function here with its error, and no adapter is made.
    auto wrapper = QVX_TRY(qvxplugin::QVXPluginWrapper::start());
    return std::unique_ptr<Plugin>(std::make_unique<qvxplugin::testing::TestingPlugin>(std::move(wrapper)));
}

} // namespace xplm::plugin
