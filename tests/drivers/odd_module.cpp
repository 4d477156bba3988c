// A library that gives no factory: it lacks the export, answers null, or throws.

#ifdef FACTORY_BODY
extern "C" void* GetPluginFactory() {
    FACTORY_BODY;
}
#endif
