/*
 * Creates the symbolic link on construction and removes only the link, not its target, on
 * destruction.
 */
#include "drivers/folder_link.h"

namespace Kestrova::Quarn {

FolderLink::FolderLink(const std::filesystem::path& target, std::filesystem::path link)
    : link(std::move(link)) {
    // The parameter of the same name has been moved from, so the member must be named explicitly.
    std::filesystem::create_directory_symlink(target, this->link);
}

FolderLink::~FolderLink() {
    // Takes the error, so that the destructor does not throw.
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
}

} // namespace Kestrova::Quarn
