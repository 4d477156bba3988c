// What the installer needs of the current machine. Texts are UTF-8, and a failure to write throws.
#pragma once

#include <filesystem>
#include <string>

namespace Standin::System {

enum class Root { localMachine, classes };

std::filesystem::path commonFilesFolder();
std::filesystem::path systemFolder();

/// Makes `key`, whose parts are separated by backslashes, and the keys above it.
void createKey(Root root, const std::string& key);
/// Sets a text value of a key that exists. The default value has an empty name.
void setValue(Root root, const std::string& key, const std::string& name, const std::string& text);
/// Removes `key` and all below it, when it is there.
void removeKey(Root root, const std::string& key);
void removeKeyIfEmpty(Root root, const std::string& key);

} // namespace Standin::System
