// The browser backend: the screen on the page's canvas, keys and pointer
// events from the page, files in the page's stored file system.
#pragma once

#include "platform/backend.h"

namespace platform::browser {

// Sets up the page's drive C:\ (our sample levels on the first start), the
// program's directories and the save listener, and gives the backend to
// install.
Backend* start();

}  // namespace platform::browser
