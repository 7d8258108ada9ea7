# Helpers shared by the source, test and benchmark trees.

# A library made of every .cpp of one source folder.
function(tavrin_folder_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/win_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# Resources (pictures, icons, manifest, version) live in the executable,
# not in a static library, so every exe that shows windows adds them.
function(tavrin_add_resources target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/skin/res/tavrin.rc)
  if(MSVC)
    # The manifest is a resource of tavrin.rc; the linker's own would be a
    # second one of the same name.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
