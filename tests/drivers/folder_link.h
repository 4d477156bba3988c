// Plays the user who links a folder to another.
#pragma once

#include <filesystem>

namespace Kestrova::Quarn {

/// A symbolic link to a folder, for as long as this lives. It can be followed once it is made. Nothing may
/// be in the place of `link` yet. Should the removal fail, the link stays: let `target` be a folder that
/// holds it, so that a removal that follows links goes nowhere that it was not going anyway.
class FolderLink {
public:
    FolderLink(const std::filesystem::path& target, std::filesystem::path link);
    /// Removes the link alone, and waits until it is gone.
    ~FolderLink();

    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

private:
    const std::filesystem::path link;
};

} // namespace Kestrova::Quarn
