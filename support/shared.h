// Shared state on the main thread: a reference-counted handle that refuses a second access
// while one is in progress, and its weak form.
//
//     Shared<Catalogue> catalogue = Shared<Catalogue>::make(...);
//     Weak<Catalogue> weak = catalogue.downgrade();   // what callbacks and children keep
//
//     auto strong = weak.lock();
//     if (!strong) return;                            // owner gone: do nothing
//     auto c = strong->try_borrow_mut();
//     if (!c) return defer(...);                      // busy: defer, never abort
//     c->add(name);
//
// Any number of shared borrows may coexist; an exclusive borrow excludes every other. A
// borrow keeps the value alive: the value is destroyed when its last handle or borrow goes,
// and until then a weak handle still locks. The borrow count is not atomic: these handles
// belong to the host's main thread. Refusal is a normal answer, not an error: a host
// callback that re-enters an owner already in use must defer its work or answer neutrally.
#pragma once

#include <cassert>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace support {

template<typename T>
class Shared;
template<typename T>
class Weak;

namespace detail {

template<typename T>
struct SharedCell {
    template<typename... Args>
    explicit SharedCell(Args&&... args)
        : value(std::forward<Args>(args)...)
    {
    }
    // 0 free, > 0 that many shared borrows, -1 borrowed exclusively.
    int borrows = 0;
    T value;
};

} // namespace detail

// Shared access; released when it goes out of scope. A borrow holds a counted reference to
// the value, so the value outlives every handle dropped while it is borrowed (a window that
// releases its own last handle from inside a handler that holds its borrow).
template<typename T>
class Ref {
public:
    Ref(Ref&& other) noexcept = default; // the moved-from borrow holds nothing and releases nothing
    Ref& operator=(Ref&&) = delete;
    ~Ref()
    {
        if (m_value)
            --*m_borrows;
    }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }

private:
    friend class Shared<T>;
    Ref(std::shared_ptr<const T> value, int* borrows)
        : m_value(std::move(value))
        , m_borrows(borrows)
    {
        ++*m_borrows;
    }
    std::shared_ptr<const T> m_value; // empty once moved from
    int* m_borrows;                   // in the cell `m_value` keeps alive
};

// Exclusive access; released when it goes out of scope. Keeps the value alive as `Ref` does.
template<typename T>
class RefMut {
public:
    RefMut(RefMut&& other) noexcept = default; // the moved-from borrow holds nothing and releases nothing
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut()
    {
        if (m_value)
            *m_borrows = 0;
    }
    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value.get(); }

private:
    friend class Shared<T>;
    RefMut(std::shared_ptr<T> value, int* borrows)
        : m_value(std::move(value))
        , m_borrows(borrows)
    {
        *m_borrows = -1;
    }
    std::shared_ptr<T> m_value; // empty once moved from
    int* m_borrows;
};

// A handle may be viewed as a handle to a base class of its value (a `Shared<TextWidget>`
// as a `Shared<Widget>`): both share one value and one borrow count, so a borrow through
// either refuses a borrow through the other.
template<typename T>
class Shared {
public:
    template<typename... Args>
    [[nodiscard]] static Shared make(Args&&... args)
    {
        auto cell = std::make_shared<detail::SharedCell<T>>(std::forward<Args>(args)...);
        int* borrows = &cell->borrows;
        T* value = &cell->value;
        return Shared(std::shared_ptr<T>(std::move(cell), value), borrows);
    }

    template<typename U>
        requires std::convertible_to<U*, T*>
    Shared(const Shared<U>& other) // NOLINT: an upcast, implicit as for pointers
        : m_value(other.m_value)
        , m_borrows(other.m_borrows)
    {
    }
    template<typename U>
        requires std::convertible_to<U*, T*>
    Shared(Shared<U>&& other) noexcept // NOLINT
        : m_value(std::move(other.m_value))
        , m_borrows(other.m_borrows)
    {
    }
    Shared(const Shared&) = default;
    Shared(Shared&&) noexcept = default;
    Shared& operator=(const Shared&) = default;
    Shared& operator=(Shared&&) noexcept = default;

    // Shared access, or nothing while an exclusive access is in progress.
    [[nodiscard]] std::optional<Ref<T>> try_borrow() const
    {
        if (*m_borrows < 0)
            return std::nullopt;
        return Ref<T>(m_value, m_borrows);
    }

    // Exclusive access, or nothing while any other access is in progress.
    [[nodiscard]] std::optional<RefMut<T>> try_borrow_mut() const
    {
        if (*m_borrows != 0)
            return std::nullopt;
        return RefMut<T>(m_value, m_borrows);
    }

    [[nodiscard]] bool is_borrowed() const { return *m_borrows != 0; }
    [[nodiscard]] Weak<T> downgrade() const { return Weak<T>(m_value, m_borrows); }
    // Strong handles and live borrows together.
    [[nodiscard]] long use_count() const { return m_value.use_count(); }
    [[nodiscard]] bool same_as(const Shared& other) const { return m_borrows == other.m_borrows; }
    // A stable identity for maps and logs, the same through every view of one value; never
    // dereferenced.
    [[nodiscard]] const void* identity() const { return m_borrows; }

private:
    template<typename U>
    friend class Shared;
    friend class Weak<T>;
    Shared(std::shared_ptr<T> value, int* borrows)
        : m_value(std::move(value))
        , m_borrows(borrows)
    {
    }
    // Both point into one cell, which `m_value` keeps alive.
    std::shared_ptr<T> m_value;
    int* m_borrows;
};

template<typename T>
class Weak {
public:
    Weak() = default;
    template<typename U>
        requires std::convertible_to<U*, T*>
    Weak(const Weak<U>& other) // NOLINT: an upcast
        : m_value(other.m_value)
        , m_borrows(other.m_borrows)
    {
    }
    Weak(const Weak&) = default;
    Weak(Weak&&) noexcept = default;
    Weak& operator=(const Weak&) = default;
    Weak& operator=(Weak&&) noexcept = default;

    [[nodiscard]] std::optional<Shared<T>> lock() const
    {
        auto value = m_value.lock();
        if (!value)
            return std::nullopt;
        return Shared<T>(std::move(value), m_borrows);
    }
    [[nodiscard]] bool expired() const { return m_value.expired(); }

private:
    template<typename U>
    friend class Weak;
    friend class Shared<T>;
    Weak(std::weak_ptr<T> value, int* borrows)
        : m_value(std::move(value))
        , m_borrows(borrows)
    {
    }
    std::weak_ptr<T> m_value;
    int* m_borrows = nullptr; // valid while `m_value` can be locked
};

} // namespace support
