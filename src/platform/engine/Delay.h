#pragma once
// The lessons' highlight pause: waits a number of milliseconds of the 32-bit tick count while
// the application keeps handling its events.
#include <cstdint>
#include <functional>

namespace platform {

using TickSource = std::function<std::uint32_t()>;

// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
std::uint32_t tickCount();

// Replaces the tick source (tests use it to cross the 32-bit wrap); an empty function restores
// the real clock.
void setTickSource(TickSource source);

// Ends at the first reading more than `milliseconds` after the start (differences taken modulo
// 2^32, read as signed 32-bit), handling every waiting event on each pass.
void Delay(std::int32_t milliseconds);

} // namespace platform
