// XCB's XKB header, which uses a C++ keyword as a member name.
#pragma once

#include <xcb/xcb.h>

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
