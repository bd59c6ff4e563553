/*
 * Checks that a BorrowCell lends its value to one holder at a time and answers with nothing while
 * it is empty or lent.
 */
#include "core/borrow_cell.h"

#include <gtest/gtest.h>

TEST(BorrowCell, LendsOnceAtATime) {
    torva::BorrowCell<int> cell;
    EXPECT_FALSE(cell.borrow());  // empty
    cell.put(5);
    {
        // The loan ends with this block, which frees the cell for the next borrow.
        auto outer = cell.borrow();
        ASSERT_TRUE(outer);
        *outer = 6;
        EXPECT_FALSE(cell.borrow());  // re-entry finds it lent
        EXPECT_FALSE(cell.take());
    }
    auto again = cell.borrow();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 6);
}

TEST(BorrowCell, TakeEmptiesTheCell) {
    torva::BorrowCell<int> cell;
    cell.put(1);
    EXPECT_EQ(cell.take(), 1);
    EXPECT_FALSE(cell.take());  // a second shutdown finds nothing
    EXPECT_FALSE(cell.borrow());
}
