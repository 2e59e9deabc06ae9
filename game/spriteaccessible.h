#pragma once

// A sprite is read as the animation it is, by its name; Qt takes a plain
// widget for an unnamed filler.
namespace spriteaccessible {

// Makes Qt read every SpriteBox so; safe to call again.
void install();

} // namespace spriteaccessible
