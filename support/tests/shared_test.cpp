/*
 * Checks a shared handle whose value is reached through borrows counted at run time: one exclusive
 * borrow, or several shared ones, with a refused borrow coming back empty. Handles and borrows
 * both keep the value alive, while weak handles do not. The tests hold them in optionals, so that
 * reset() picks the moment each one goes, and a destruction counter shows when the value follows.
 */
#include "support/shared.h"

#include <gtest/gtest.h>

#include <string>

using support::Shared;

TEST(Shared, ExclusiveAccessRefusesEveryOtherAccess)
{
    auto value = Shared<int>::make(1);
    {
        auto m = value.try_borrow_mut();
        ASSERT_TRUE(m);
        **m = 2;
        EXPECT_FALSE(value.try_borrow());
        EXPECT_FALSE(value.try_borrow_mut());
    }
    // The inner scope has ended the exclusive borrow, so this one is granted. The first star opens
    // the optional, the second the borrow.
    EXPECT_EQ(**value.try_borrow(), 2);
}

TEST(Shared, SharedAccessesCoexistButRefuseExclusive)
{
    auto value = Shared<int>::make(1);
    auto a = value.try_borrow();
    auto b = value.try_borrow();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(value.try_borrow_mut());
    a.reset();
    // One of the two shared borrows is still out, which is enough to refuse an exclusive one.
    EXPECT_FALSE(value.try_borrow_mut());
    b.reset();
    EXPECT_TRUE(value.try_borrow_mut());
}

TEST(Shared, WeakHandleDoesNotKeepTheValueAlive)
{
    auto value = std::optional(Shared<std::string>::make("x"));
    auto weak = value->downgrade();
    // The handle lock() gives is a temporary that dies with this statement; kept in a variable, it
    // would hold the value past the reset below.
    EXPECT_TRUE(weak.lock());
    value.reset();
    EXPECT_FALSE(weak.lock());
}

namespace {

// Counts its destructions, so a test sees exactly when the value goes.
struct Tracked {
    explicit Tracked(int* destroyed)
        : destroyed(destroyed)
    {
    }
    ~Tracked() { ++*destroyed; }
    // Not owned: the destructor writes through it, so the int must outlive the value. The tests
    // declare it before the handle.
    int* destroyed;
    std::string text = "alive";
};

} // namespace

TEST(Shared, ABorrowKeepsTheValueAliveAfterItsLastHandleIsDropped)
{
    // A window drops its own last handle from inside a handler that holds its borrow.
    int destroyed = 0;
    auto owner = std::optional(Shared<Tracked>::make(&destroyed));
    auto weak = owner->downgrade();
    auto exclusive = owner->try_borrow_mut();
    ASSERT_TRUE(exclusive);
    owner.reset();
    EXPECT_EQ(destroyed, 0);
    (*exclusive)->text += " and well";
    EXPECT_EQ((*exclusive)->text, "alive and well");
    exclusive.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(weak.lock());

    destroyed = 0;
    owner = Shared<Tracked>::make(&destroyed);
    auto first = owner->try_borrow();
    auto second = owner->try_borrow();
    owner.reset();
    first.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ((*second)->text, "alive");
    second.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Shared, AMovedFromBorrowReleasesNothing)
{
    int destroyed = 0;
    auto owner = std::optional(Shared<Tracked>::make(&destroyed));
    {
        auto exclusive = owner->try_borrow_mut();
        ASSERT_TRUE(exclusive);
        // The optional `exclusive` still holds a borrow after the move, an emptied one whose
        // destructor must not give up the access `moved` now has.
        std::optional<support::RefMut<Tracked>> moved(std::move(*exclusive));
        exclusive.reset(); // the moved-from borrow goes first
        EXPECT_TRUE(owner->is_borrowed());
        EXPECT_FALSE(owner->try_borrow());
        owner.reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ((*moved)->text, "alive");
    }
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    owner = Shared<Tracked>::make(&destroyed);
    {
        auto shared = owner->try_borrow();
        ASSERT_TRUE(shared);
        std::optional<support::Ref<Tracked>> moved(std::move(*shared));
        shared.reset();
        EXPECT_FALSE(owner->try_borrow_mut()); // still one shared borrow, not zero or minus one
        owner.reset();
        EXPECT_EQ((*moved)->text, "alive");
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}
namespace {
struct Base {
    virtual ~Base() = default;
    virtual int kind() const { return 0; }
};
struct Derived : Base {
    int kind() const override { return 1; }
    int extra = 7;
};
} // namespace

TEST(Shared, BaseViewSharesTheValueAndItsBorrows)
{
    auto derived = Shared<Derived>::make();
    Shared<Base> base = derived;
    support::Weak<Base> weak = derived.downgrade();
    EXPECT_EQ(base.identity(), derived.identity());
    // The two handles, `derived` and `base`; the weak one is not counted.
    EXPECT_EQ(derived.use_count(), 2);
    {
        auto m = derived.try_borrow_mut();
        ASSERT_TRUE(m);
        (*m)->extra = 8;
        EXPECT_FALSE(base.try_borrow());
        EXPECT_FALSE(weak.lock()->try_borrow_mut());
    }
    auto b = base.try_borrow();
    ASSERT_TRUE(b);
    EXPECT_EQ((*b)->kind(), 1);
    EXPECT_EQ(derived.try_borrow().value()->extra, 8);
    // A borrow left open here would keep the first value alive, and the weak handle would not
    // expire.
    b.reset();
    // `base` still holds the first value after this line; the next one lets it go.
    derived = Shared<Derived>::make();
    base = derived;
    EXPECT_TRUE(weak.expired()); // the first value went with its last handle
}
