#pragma once

// The one look belongs to the interface kit, so command-line previews and self-tests can set it
// without the application shell.
#include "ui/DarkAppearance.h"
