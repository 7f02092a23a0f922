#include "support/shared.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(value.try_borrow_mut());
    b.reset();
    EXPECT_TRUE(value.try_borrow_mut());
}

TEST(Shared, WeakHandleDoesNotKeepTheValueAlive)
{
    auto value = std::optional(Shared<std::string>::make("x"));
    auto weak = value->downgrade();
    EXPECT_TRUE(weak.lock());
    value.reset();
    EXPECT_FALSE(weak.lock());
}
