#pragma once

// Whether some platform of Qt's can show a window here, chosen before Qt
// starts: without one Qt aborts with a core dump rather than a plain message.
namespace displaycheck {

// True when Qt can show windows. With no platform asked for, no X server
// and a Wayland compositor listening, it asks Qt for its Wayland platform,
// which Qt would not take on its own where the session type is not set.
bool choosePlatform();

} // namespace displaycheck
