# The default world databases, made at build time into the build's share folder
# (first in XDG_DATA_DIRS for "make run" and the test runners). Without gmt the
# tool leaves the shorelines out and the build goes on; its stamp is written only
# for a complete set, so the target runs again until the set is complete.
set(VARMOLT_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
set(VARMOLT_DEFAULT_DATABASES_STAMP ${VARMOLT_SHARE_DIR}/Orvelstrande/default-databases.stamp)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_command(
    OUTPUT ${VARMOLT_DEFAULT_DATABASES_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-default-databases ${VARMOLT_SHARE_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-default-databases
    COMMENT "Making the default world databases"
    VERBATIM)
  add_custom_target(default_databases ALL DEPENDS ${VARMOLT_DEFAULT_DATABASES_STAMP})
else()
  message(STATUS "No Python 3: the default world databases are not made")
endif()
