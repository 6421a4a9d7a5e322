# The Help menu's credits page and user's manual, in the build's share folder where the
# program looks for them (the all-users sample documents folder's parent): Credits.html
# in its Resources folder, and "Varmolt Manual.pdf", made with groff from doc/manual.ms
# and the command reference the program prints from its command definitions
# (tools/make-manual.sh).
set(VARMOLT_VERSION_FOLDER "${VARMOLT_SHARE_DIR}/Orvelstrande/Varmolt/Version 3")
set(VARMOLT_CREDITS "${VARMOLT_VERSION_FOLDER}/Resources/Credits.html")
add_custom_command(
  OUTPUT ${VARMOLT_CREDITS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VARMOLT_VERSION_FOLDER}/Resources"
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/Credits.html ${VARMOLT_CREDITS}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/Credits.html
  COMMENT "Copying the credits page"
  VERBATIM)
add_custom_target(credits ALL DEPENDS ${VARMOLT_CREDITS})

find_program(VARMOLT_GROFF groff)
# The URW fonts the manual embeds under the standard PDF font names.
find_path(VARMOLT_URW_FONTS NimbusRoman-Regular.t1 PATHS /usr/share/fonts/type1/urw-base35 NO_DEFAULT_PATH)
set(VARMOLT_MANUAL "${VARMOLT_VERSION_FOLDER}/Varmolt Manual.pdf")
if(VARMOLT_GROFF AND VARMOLT_URW_FONTS)
  set(reference ${CMAKE_BINARY_DIR}/manual-reference.ms)
  add_custom_command(
    OUTPUT ${VARMOLT_MANUAL}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/with-scratch-home.sh $<TARGET_FILE:varmolt> --manual-reference > ${reference}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARMOLT_VERSION_FOLDER}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make-manual.sh ${VARMOLT_GROFF} ${VARMOLT_URW_FONTS} ${VARMOLT_MANUAL}
            ${CMAKE_SOURCE_DIR}/doc/manual.ms ${reference}
    DEPENDS varmolt ${CMAKE_SOURCE_DIR}/doc/manual.ms ${CMAKE_SOURCE_DIR}/tools/make-manual.sh
    COMMENT "Making the user's manual"
    VERBATIM)
  add_custom_target(manual ALL DEPENDS ${VARMOLT_MANUAL})
else()
  message(STATUS "No groff or no URW fonts (fonts-urw-base35): the user's manual is not made")
endif()
