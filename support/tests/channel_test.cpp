/*
 * Drives both ends of a channel through sending, receiving and closing. An end is closed by
 * destroying it, which the tests do by moving it into a closure or into a block that ends at once.
 * What was queued before the sender went is still delivered, and only then does the receiver
 * report the disconnection.
 */
#include "support/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace support {
namespace {

TEST(Channel, DeliversInOrderAcrossThreadsThenCloses)
{
    auto [sender, receiver] = make_channel<int>();
    // The sender has to move into the closure: left in this scope it would outlive the loop below,
    // whose last recv would then wait forever.
    std::thread producer([sender = std::move(sender)]() mutable {
        for (int i = 0; i < 10'000; ++i)
            ASSERT_TRUE(sender.send(i));
    }); // the sender goes with the thread's function
    std::vector<int> got;
    // The condition tests whether a value came, not what it is, so the first item, 0, does not end
    // the loop.
    while (auto value = receiver.recv())
        got.push_back(*value);
    producer.join();
    ASSERT_EQ(got.size(), 10'000u);
    for (int i = 0; i < 10'000; ++i)
        ASSERT_EQ(got[i], i);
    EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Disconnected);
}

TEST(Channel, EachEndLearnsTheOtherIsGone)
{
    {
        auto [sender, receiver] = make_channel<std::string>();
        EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
        ASSERT_TRUE(sender.send("kept"));
        { auto gone = std::move(sender); }
        EXPECT_EQ(receiver.try_recv().value(), "kept"); // sent before the sender went
        EXPECT_EQ(receiver.recv(), std::nullopt);
    }
    {
        auto [sender, receiver] = make_channel<std::string>();
        { auto gone = std::move(receiver); }
        auto failed = sender.send("back");
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().value, "back");
    }
}

TEST(Channel, DiscardPendingDropsWhatWasNotYetReceived)
{
    auto [sender, receiver] = make_channel<int>();
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(sender.send(2));
    ASSERT_TRUE(sender.send(3));
    EXPECT_EQ(receiver.recv(), 1);
    // 1 was already received, so only 2 and 3 are dropped; the channel stays open and 4 is the
    // next value out.
    EXPECT_EQ(sender.discard_pending(), 2u);
    ASSERT_TRUE(sender.send(4));
    EXPECT_EQ(receiver.recv(), 4);
}

// A bounded wait: what comes in time, nothing after the timeout, and no wait once the
// sender is gone.
TEST(Channel, RecvForWaitsAtMostItsTimeout)
{
    auto [sender, receiver] = make_channel<int>();
    EXPECT_EQ(receiver.recv_for(std::chrono::milliseconds(10)), std::nullopt);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(sender.send(7));
    });
    EXPECT_EQ(receiver.recv_for(std::chrono::seconds(60)), 7);
    // The thread uses the sender by reference, so it must finish before the sender is moved away.
    late.join();
    { auto gone = std::move(sender); }
    EXPECT_EQ(receiver.recv_for(std::chrono::seconds(60)), std::nullopt); // returns at once
}

} // namespace
} // namespace support
