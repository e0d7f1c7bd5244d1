// The page's physical key names (KeyboardEvent.code, from the UI Events
// code list) as the keys of the PC keyboard.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc_keyboard.h"

namespace platform::browser {

// Nothing for a name the PC keyboard has no key for.
std::optional<PcKey> pc_key_of_code(std::string_view code);

}  // namespace platform::browser
