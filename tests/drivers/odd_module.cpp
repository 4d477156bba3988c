// A library that gives no factory: it lacks the export, answers null, or throws.

#include <quarn/plugin_factory.h>

#ifdef FACTORY_BODY
// Of the very type that a host calls, which clang's function sanitizer checks.
extern "C" Kestrova::IPluginFactory* GetPluginFactory() {
    FACTORY_BODY;
}
#endif
