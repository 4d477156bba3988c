// The boundary compiles in front of all of <windows.h>, and the two agree on what they share.
#undef WIN32_LEAN_AND_MEAN

#include "whole_boundary.h"

#include <windows.h>

static_assert(sizeof(Kestrova::Uid) == sizeof(GUID));
static_assert(Kestrova::kResultOk == S_OK && Kestrova::kResultFalse == S_FALSE);
static_assert(Kestrova::kNotImplemented == E_NOTIMPL && Kestrova::kNoInterface == E_NOINTERFACE);
static_assert(Kestrova::kFailure == E_FAIL && Kestrova::kInvalidArgument == E_INVALIDARG);
