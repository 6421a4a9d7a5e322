# The globe picker's physical world picture: Debian's xplanet-images earth, as a
# 2048 x 1024 JPEG in the build's share folder. Without the package the globe shows
# no physical texture.
set(VARMOLT_EARTH_IMAGE /usr/share/xplanet/images/earth.jpg)
set(VARMOLT_PHYSICAL_TEXTURE ${VARMOLT_SHARE_DIR}/Orvelstrande/EarthGLPhysicalTexture.jpg)
find_program(VARMOLT_CONVERT convert)
if(EXISTS ${VARMOLT_EARTH_IMAGE})
  if(VARMOLT_CONVERT)
    set(make_texture ${VARMOLT_CONVERT} ${VARMOLT_EARTH_IMAGE} -resize 2048x1024! -quality 92 ${VARMOLT_PHYSICAL_TEXTURE})
  else()
    set(make_texture ${CMAKE_COMMAND} -E copy ${VARMOLT_EARTH_IMAGE} ${VARMOLT_PHYSICAL_TEXTURE})
  endif()
  add_custom_command(
    OUTPUT ${VARMOLT_PHYSICAL_TEXTURE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARMOLT_SHARE_DIR}/Orvelstrande
    COMMAND ${make_texture}
    DEPENDS ${VARMOLT_EARTH_IMAGE}
    COMMENT "Making the globe's physical texture"
    VERBATIM)
  add_custom_target(globe_textures ALL DEPENDS ${VARMOLT_PHYSICAL_TEXTURE})
else()
  message(STATUS "No ${VARMOLT_EARTH_IMAGE} (xplanet-images): the globe has no physical texture")
endif()
