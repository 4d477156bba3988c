#pragma once

#include "base/object.h"
#include "base/ptr.h"
#include "drivers/oksa_module_file.h"

#include <quarn/driver.h>

#include <string>

namespace Kestrova::Quarn {

/// One installed driver. Discovery fills it in; from then on any thread may read it.
class OksaDriverInfo : public FObject {
public:
    /// `module` is null for a classic driver.
    OksaDriverInfo(OksaModuleFile* module, std::u16string name) : module(module), name(std::move(name)) {}

    bool isClassic() const { return !module; }
    const std::u16string& getName() const { return name; }

    /// A module driver's id is its class id as 32 digits; a classic driver's is the one that was set.
    const std::string& getId() const { return module ? classIdText : id; }
    /// A driver that has no name yet takes the id for it.
    void setId(const char* text);

    FUID getClassId() const;
    void setClassId(const FUID& classId);
    /// False, and nothing changes, for a text that is not of the registry's form.
    bool setClassId(const char* registryText);

    /// A new driver object with one reference for the caller, or null. For a classic driver, COM must be
    /// initialised on the calling thread; its class's factory is let go of also when the creation throws,
    /// which ends as a null. A module driver's throw goes on to the caller.
    IOksaDriver* createInstance() const;

private:
    const FPtr<OksaModuleFile> module;
    std::string id;
    std::u16string name;
    std::string classIdText;
};

} // namespace Kestrova::Quarn
