#include "terminal/TerminalVersion.h"
