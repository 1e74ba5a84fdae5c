// Accelerator tables belong to the thread that loaded them, as a program's resources do.
#pragma once
#include <thread>

namespace ce::gwes {

// The thread's program has ended: the tables it loaded and never destroyed go too.
void destroyAcceleratorsOfThread(std::thread::id thread);

}  // namespace ce::gwes
