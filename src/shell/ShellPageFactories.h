#pragma once

#include "shell/ShellPages.h"

namespace corvane {

// The signed-in shell's pages: home, history with its detail sheet, insights,
// the prompt page and the memories page with its add and edit layer.
ShellPages shellPages();

}  // namespace corvane
