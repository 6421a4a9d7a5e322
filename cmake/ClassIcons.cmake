# The six class icons of the projection outline, drawn into the build's share folder.
if(Python3_Interpreter_FOUND)
  set(VARMOLT_CLASS_ICONS_STAMP ${VARMOLT_SHARE_DIR}/Orvelstrande/class-icons.stamp)
  add_custom_command(
    OUTPUT ${VARMOLT_CLASS_ICONS_STAMP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARMOLT_SHARE_DIR}/Orvelstrande
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-class-icons ${VARMOLT_SHARE_DIR}/Orvelstrande
    COMMAND ${CMAKE_COMMAND} -E touch ${VARMOLT_CLASS_ICONS_STAMP}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-class-icons
    COMMENT "Drawing the projection class icons"
    VERBATIM)
  add_custom_target(class_icons ALL DEPENDS ${VARMOLT_CLASS_ICONS_STAMP})
endif()
