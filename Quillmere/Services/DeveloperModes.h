#pragma once

#include <QString>

#include <optional>

// The developer modes, each switched on by the mere presence of its environment variable.
namespace DeveloperModes {

inline constexpr char flowTest[] = "QUILLMERE_FLOWTEST";
inline constexpr char demo[] = "QUILLMERE_DEMO_DIR";
inline constexpr char snapshot[] = "QUILLMERE_SNAPSHOT_DIR";
inline constexpr char snapshotStay[] = "QUILLMERE_SNAPSHOT_STAY";

// True when the variable is set, to any value, the empty string included.
bool isOn(const char *variable);

// The absolute folder a mode writes into: none when the variable is unset, the current
// folder when it is empty (never an unnamed place), else its value, a relative one
// counting from the current folder.
std::optional<QString> folder(const char *variable);

} // namespace DeveloperModes
