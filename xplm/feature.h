// Host features the host reported as known, and switching them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xplm::feature {

class Feature {
public:
    [[nodiscard]] const std::string& name() const { return m_name; }
    void set_enabled(bool enabled) const;

private:
    friend std::optional<Feature> find_feature(std::string_view name);
    explicit Feature(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string m_name;
};

// The feature when the host knows it (a name with a NUL byte never is).
[[nodiscard]] std::optional<Feature> find_feature(std::string_view name);

} // namespace xplm::feature
