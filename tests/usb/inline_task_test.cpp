// The stack's queued task: it runs what it was given, and what it captured lives exactly as
// long as the task holding it, through moves.
#include <memory>

#include <gtest/gtest.h>

#include "usb/inline_task.h"

namespace {

using ce::usb::InlineTask;

TEST(InlineTaskTest, RunsItsCallableAfterMoves) {
  int runs = 0;
  auto shared = std::make_shared<int>(5);
  InlineTask first([&runs, shared] { runs += *shared; });
  InlineTask moved(std::move(first));
  moved();
  InlineTask assigned([] {});
  assigned = std::move(moved);
  assigned();
  EXPECT_EQ(runs, 10);
}

TEST(InlineTaskTest, WhatItCapturedLivesAsLongAsTheTaskHoldingIt) {
  auto shared = std::make_shared<int>(0);
  {
    InlineTask first([shared] { ++*shared; });
    EXPECT_EQ(shared.use_count(), 2);
    InlineTask moved(std::move(first));
    EXPECT_EQ(shared.use_count(), 2);  // the moved-from task holds nothing

    auto other = std::make_shared<int>(0);
    InlineTask assigned([other] { ++*other; });
    EXPECT_EQ(other.use_count(), 2);
    assigned = std::move(moved);
    EXPECT_EQ(other.use_count(), 1);  // what it held before is gone
    EXPECT_EQ(shared.use_count(), 2);
    assigned();
    EXPECT_EQ(*shared, 1);
  }
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
