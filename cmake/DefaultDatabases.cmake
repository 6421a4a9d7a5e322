# The default world databases, made at build time into the build's share folder
# (first in XDG_DATA_DIRS for "make run" and the test runners). Without gmt the
# tool makes nothing and the build goes on; the manifest is written only when the
# databases are complete, so the target runs again until they are.
set(VARMOLT_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
set(VARMOLT_DEFAULT_DATABASES_MANIFEST ${VARMOLT_SHARE_DIR}/Orvelstrande/default-databases.manifest)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_command(
    OUTPUT ${VARMOLT_DEFAULT_DATABASES_MANIFEST}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-default-databases ${VARMOLT_SHARE_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-default-databases
    COMMENT "Making the default world databases"
    VERBATIM)
  add_custom_target(default_databases ALL DEPENDS ${VARMOLT_DEFAULT_DATABASES_MANIFEST})
else()
  message(STATUS "No Python 3: the default world databases are not made")
endif()
