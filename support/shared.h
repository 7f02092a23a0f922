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
    T value;
    // 0 free, > 0 that many shared borrows, -1 borrowed exclusively.
    int borrows = 0;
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
        if (m_cell)
            --m_cell->borrows;
    }
    const T& operator*() const { return m_cell->value; }
    const T* operator->() const { return &m_cell->value; }

private:
    friend class Shared<T>;
    explicit Ref(std::shared_ptr<detail::SharedCell<T>> cell)
        : m_cell(std::move(cell))
    {
        ++m_cell->borrows;
    }
    std::shared_ptr<detail::SharedCell<T>> m_cell;
};

// Exclusive access; released when it goes out of scope. Keeps the value alive as `Ref` does.
template<typename T>
class RefMut {
public:
    RefMut(RefMut&& other) noexcept = default; // the moved-from borrow holds nothing and releases nothing
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut()
    {
        if (m_cell)
            m_cell->borrows = 0;
    }
    T& operator*() const { return m_cell->value; }
    T* operator->() const { return &m_cell->value; }

private:
    friend class Shared<T>;
    explicit RefMut(std::shared_ptr<detail::SharedCell<T>> cell)
        : m_cell(std::move(cell))
    {
        m_cell->borrows = -1;
    }
    std::shared_ptr<detail::SharedCell<T>> m_cell;
};

template<typename T>
class Shared {
public:
    template<typename... Args>
    [[nodiscard]] static Shared make(Args&&... args)
    {
        return Shared(std::make_shared<detail::SharedCell<T>>(std::forward<Args>(args)...));
    }

    // Shared access, or nothing while an exclusive access is in progress.
    [[nodiscard]] std::optional<Ref<T>> try_borrow() const
    {
        if (m_cell->borrows < 0)
            return std::nullopt;
        return Ref<T>(m_cell);
    }

    // Exclusive access, or nothing while any other access is in progress.
    [[nodiscard]] std::optional<RefMut<T>> try_borrow_mut() const
    {
        if (m_cell->borrows != 0)
            return std::nullopt;
        return RefMut<T>(m_cell);
    }

    [[nodiscard]] bool is_borrowed() const { return m_cell->borrows != 0; }
    [[nodiscard]] Weak<T> downgrade() const { return Weak<T>(m_cell); }
    // Strong handles and live borrows together.
    [[nodiscard]] long use_count() const { return m_cell.use_count(); }
    [[nodiscard]] bool same_as(const Shared& other) const { return m_cell == other.m_cell; }
    // A stable identity for maps and logs; never dereferenced.
    [[nodiscard]] const void* identity() const { return m_cell.get(); }

private:
    friend class Weak<T>;
    explicit Shared(std::shared_ptr<detail::SharedCell<T>> cell)
        : m_cell(std::move(cell))
    {
    }
    std::shared_ptr<detail::SharedCell<T>> m_cell;
};

template<typename T>
class Weak {
public:
    Weak() = default;
    [[nodiscard]] std::optional<Shared<T>> lock() const
    {
        auto cell = m_cell.lock();
        if (!cell)
            return std::nullopt;
        return Shared<T>(std::move(cell));
    }
    [[nodiscard]] bool expired() const { return m_cell.expired(); }

private:
    friend class Shared<T>;
    explicit Weak(std::weak_ptr<detail::SharedCell<T>> cell)
        : m_cell(std::move(cell))
    {
    }
    std::weak_ptr<detail::SharedCell<T>> m_cell;
};

} // namespace support
