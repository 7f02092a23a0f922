// A value held on the heap: copies deeply, compares by value. The model keeps a file
// entry's directive or command in one so that an entry costs a small slot: files hold
// hundreds of thousands of point-data entries, and a command is several times their size.
// A default-made box is empty (no allocation for an entry that is about to be filled); a
// parsed model never holds an empty one.
#pragma once

#include <memory>
#include <utility>

namespace xplane_parse::obj {

template<class T>
class Box {
public:
    Box() = default;
    Box(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Box& operator=(const Box& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Box(Box&&) noexcept = default; // leaves the source empty
    Box& operator=(Box&&) noexcept = default;

    [[nodiscard]] bool has_value() const { return m_value != nullptr; }

    [[nodiscard]] T& operator*() { return *m_value; }
    [[nodiscard]] const T& operator*() const { return *m_value; }
    [[nodiscard]] T* operator->() { return m_value.get(); }
    [[nodiscard]] const T* operator->() const { return m_value.get(); }

    bool operator==(const Box& other) const
    {
        if (!m_value || !other.m_value)
            return m_value == other.m_value;
        return *m_value == *other.m_value;
    }

private:
    std::unique_ptr<T> m_value;
};

} // namespace xplane_parse::obj
