// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace lectavo {

// Handles the thread's events until done() holds or timeoutMs have passed; true when done()
// held. It sleeps while nothing happens: done() is asked again each time the events at hand
// have been handled, never in a spinning loop. Waits may nest.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace lectavo
