# `release`: what a user downloads, in dist/ of the build folder:
#   Tavrin.exe (stripped of its debugging data) and Tavrin.exe.sha256,
#   Tavrin-<version>-win-x64.zip (Tavrin.exe, the user's guide in Japanese
#   and English, LICENSE, CHANGELOG.md) and its .sha256,
#   winget/ and scoop/, the package manifests filled in for that zip.
# The download address in the manifests is TAVRIN_RELEASE_URL, with
# @VERSION@ and @ZIP@ replaced; set it where the releases are published.
set(TAVRIN_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(TAVRIN_RELEASE_URL "https://example.invalid/tavrin/releases/download/v@VERSION@/@ZIP@"
  CACHE STRING "Download address of the release zip in the package manifests (@VERSION@ and @ZIP@ are replaced)")
set(TAVRIN_RELEASE_ZIP Tavrin-${PROJECT_VERSION}-win-x64.zip)
add_custom_target(release
  COMMAND ${CMAKE_COMMAND}
    -DEXE=$<TARGET_FILE:Tavrin>
    -DDIST=${TAVRIN_DIST_DIR}
    -DSTRIP=${CMAKE_STRIP}
    -DCONFIG=$<IF:$<BOOL:$<CONFIG>>,$<CONFIG>,${CMAKE_BUILD_TYPE}>
    -DVERSION=${PROJECT_VERSION}
    -DZIP=${TAVRIN_RELEASE_ZIP}
    -DURL=${TAVRIN_RELEASE_URL}
    -DHOMEPAGE=${TAVRIN_WEB_ADDRESS}
    -DSOURCE=${CMAKE_SOURCE_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/release_dist.cmake
  DEPENDS Tavrin
  COMMENT "Tavrin.exe, ${TAVRIN_RELEASE_ZIP}, their SHA-256 and the package manifests into ${TAVRIN_DIST_DIR}"
  VERBATIM)
