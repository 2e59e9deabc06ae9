#pragma once

// The author's mailbox, stored bare (no scheme). The project has no real
// one yet, so it points into the domain reserved for examples.
namespace contact {

inline constexpr char AuthorAddress[] = "hemu-studio@example.org";

} // namespace contact
