// A stack queue runs its tasks in the order they were posted, also while it never runs empty
// and tasks it runs post more.
#include <gtest/gtest.h>

#include <vector>

#include "usb/serial_queue.h"

namespace {

using ce::usb::SerialQueue;

TEST(SerialQueueTest, RunsTasksInPostingOrderWhileNeverRunningEmpty) {
  ce::usb::Activity activity;
  SerialQueue queue(activity, "a test queue");
  std::vector<int> ran;
  int posted = 0;
  auto postNumbered = [&](auto&& self, int morePosts) -> void {
    const int number = posted++;
    queue.post([&ran, &self, number, morePosts] {
      ran.push_back(number);
      if (morePosts > 0) self(self, morePosts - 1);
    });
  };
  // The first task queues hundreds behind itself, and every one of those it ran first posts
  // one more: the queue holds work until the end.
  queue.post([&] {
    for (int i = 0; i < 300; ++i) postNumbered(postNumbered, 1);
  });
  queue.drain();
  ASSERT_TRUE(activity.waitIdle(1000));
  ASSERT_EQ(posted, 600);
  ASSERT_EQ(ran.size(), 600u);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(ran[i], i) << "the task run as number " << i;
}

}  // namespace
