// Inside the platform module: the table of each platform (tables.cpp).
#ifndef CORVANE_PLATFORM_TABLES_H
#define CORVANE_PLATFORM_TABLES_H

#include "platform/platform.h"

// Every platform's table, z88 first.
extern const PlatformTable* const kPlatformTables[5];

#endif
