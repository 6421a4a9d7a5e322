# The previous-version document of the self-test, written at build time into the
# test-files folder beside the program.
add_executable(write_varmolt2_testfile ${CMAKE_SOURCE_DIR}/tools/write-varmolt2-testfile.cpp)
target_include_directories(write_varmolt2_testfile PRIVATE ${CMAKE_SOURCE_DIR}/tests/Framework)
set(VARMOLT2_TESTFILE "${CMAKE_BINARY_DIR}/Testfiles/Varmolt 2 Document")
add_custom_command(
  OUTPUT ${VARMOLT2_TESTFILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Testfiles
  COMMAND write_varmolt2_testfile ${VARMOLT2_TESTFILE}
  DEPENDS write_varmolt2_testfile
  COMMENT "Writing the previous-version test document"
  VERBATIM)
add_custom_target(varmolt2_testfile ALL DEPENDS ${VARMOLT2_TESTFILE})
