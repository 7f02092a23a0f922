// A channel between two threads: unbounded, first in first out, one sending end and one
// receiving end.
//
//     auto [requests, inbox] = support::make_channel<Request>();
//     std::thread worker([inbox = std::move(inbox)]() mutable {
//         while (auto request = inbox.recv())      // blocks; none once the sender is gone
//             handle(std::move(*request));
//     });
//     if (!requests.send(Request { … }))           // fails only once the receiver is gone
//         QVX_ERROR("worker has ended");
//
// Sending never blocks. When an end is destroyed the other end learns it: a receiver still
// takes what was sent before the sender went, then hears that the channel is closed; a
// sender's later sends fail and give the value back. Messages still queued when the
// receiver goes are destroyed with the channel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace support {

namespace detail {

template<typename T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
};

} // namespace detail

// The value that could not be sent, given back.
template<typename T>
struct SendError {
    T value;
    [[nodiscard]] std::string_view message() const { return "sending on a closed channel"; }
    [[nodiscard]] std::string_view debug() const { return "SendError { .. }"; }
};

enum class TryRecvError { Empty, Disconnected };

template<typename T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(std::move(state))
    {
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept
    {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Sender() { close(); }

    [[nodiscard]] std::expected<void, SendError<T>> send(T value)
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return std::unexpected(SendError<T> { std::move(value) });
            m_state->queue.push_back(std::move(value));
        }
        m_state->arrived.notify_one();
        return {};
    }

    // Takes back every message sent but not yet received and destroys them; returns how
    // many there were.
    std::size_t discard_pending()
    {
        std::deque<T> pending;
        {
            std::lock_guard lock(m_state->mutex);
            pending.swap(m_state->queue);
        }
        return pending.size(); // destroyed here, outside the lock
    }

private:
    void close() noexcept
    {
        if (!m_state)
            return;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->sender_alive = false;
        }
        m_state->arrived.notify_all();
        m_state.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<typename T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(std::move(state))
    {
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // The oldest message, waiting for one; none once the queue is empty and the sender gone.
    [[nodiscard]] std::optional<T> recv()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->arrived.wait(lock, [&] { return !m_state->queue.empty() || !m_state->sender_alive; });
        return take(lock);
    }

    // The oldest message, waiting at most `timeout` for one; none when nothing came in time
    // or the queue is empty and the sender gone.
    template<typename Rep, typename Period>
    [[nodiscard]] std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->arrived.wait_for(lock, timeout, [&] { return !m_state->queue.empty() || !m_state->sender_alive; });
        return take(lock);
    }

    // The oldest message without waiting.
    [[nodiscard]] std::expected<T, TryRecvError> try_recv()
    {
        std::unique_lock lock(m_state->mutex);
        if (auto value = take(lock))
            return std::move(*value);
        return std::unexpected(m_state->sender_alive ? TryRecvError::Empty : TryRecvError::Disconnected);
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>&)
    {
        if (m_state->queue.empty())
            return std::nullopt;
        std::optional<T> value(std::move(m_state->queue.front()));
        m_state->queue.pop_front();
        return value;
    }

    void close() noexcept
    {
        if (!m_state)
            return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            dropped.swap(m_state->queue);
        }
        m_state.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template<typename T>
[[nodiscard]] std::pair<Sender<T>, Receiver<T>> make_channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return { Sender<T>(state), Receiver<T>(state) };
}

} // namespace support
