# `release`: the one shipped file, dist/Tavrin.exe in the build folder
# (stripped of its debugging data), and dist/Tavrin.exe.sha256 beside it.
set(TAVRIN_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_target(release
  COMMAND ${CMAKE_COMMAND}
    -DEXE=$<TARGET_FILE:Tavrin>
    -DDIST=${TAVRIN_DIST_DIR}
    -DSTRIP=${CMAKE_STRIP}
    -DCONFIG=$<IF:$<BOOL:$<CONFIG>>,$<CONFIG>,${CMAKE_BUILD_TYPE}>
    -P ${CMAKE_CURRENT_LIST_DIR}/release_dist.cmake
  DEPENDS Tavrin
  COMMENT "Tavrin.exe and its SHA-256 into ${TAVRIN_DIST_DIR}"
  VERBATIM)
