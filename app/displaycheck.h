#pragma once

// Whether some platform of Qt's can show a window here, chosen before Qt
// starts: without one Qt aborts with a core dump rather than a plain message.
namespace displaycheck {

// True when Qt can show windows. With no platform asked for, no X server
// and a Wayland compositor listening, it asks Qt for its Wayland platform,
// which Qt would not take on its own where the session type is not set.
bool choosePlatform();

// The one line that says the program has nowhere to show its windows.
void sayNoDisplay();

// Held while Qt opens its platform. An X server that answers yet turns the
// program away after all (it is no X server, or refuses us) makes Qt abort;
// meanwhile that ends the program with the same plain line and status 1.
class PlatformOpening
{
public:
    PlatformOpening();
    ~PlatformOpening();
    PlatformOpening(const PlatformOpening &) = delete;
    PlatformOpening &operator=(const PlatformOpening &) = delete;
};

} // namespace displaycheck
