// The boundary compiles behind all of <windows.h>, with its macros and its own `IUnknown`.
#undef WIN32_LEAN_AND_MEAN

#include <windows.h>

#include "whole_boundary.h"

#include <type_traits>

static_assert(!std::is_base_of_v<::IUnknown, Kestrova::Quarn::IOksaDriver>);
