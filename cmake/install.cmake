# What `cmake --install` installs. After `find_package(Quarn)` a project has two targets:
#
#   quarn::headers   link it to include <quarn/...>
#   quarn::library   never linked: $<TARGET_FILE:quarn::library> is the path to load
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Quarn)
set_target_properties(quarn PROPERTIES EXPORT_NAME library)
set_target_properties(quarn_headers PROPERTIES EXPORT_NAME headers)

install(TARGETS quarn quarn_headers EXPORT Quarn
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quarn TYPE INCLUDE)
install(EXPORT Quarn NAMESPACE quarn:: FILE QuarnConfig.cmake DESTINATION ${package_folder})

write_basic_package_version_file(QuarnConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarnConfigVersion.cmake DESTINATION ${package_folder})
