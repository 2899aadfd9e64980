#include "core/Task.h"
