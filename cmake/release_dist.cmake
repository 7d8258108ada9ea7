# Run by the `release` target: copies the optimised exe into DIST, strips it
# when a strip tool is known, and writes its SHA-256 in the form
# `sha256sum -c` reads ("<hex>  Tavrin.exe").
if(NOT CONFIG MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  message(FATAL_ERROR "release wants an optimised build (CMAKE_BUILD_TYPE Release or RelWithDebInfo), not '${CONFIG}'")
endif()
file(MAKE_DIRECTORY ${DIST})
set(out ${DIST}/Tavrin.exe)
file(REMOVE ${out} ${out}.sha256)
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-all -o ${out} ${EXE} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed (${rc})")
  endif()
else()
  # MSVC keeps its debugging data in the .pdb: the exe is shipped as built.
  file(COPY_FILE ${EXE} ${out})
endif()
file(SHA256 ${out} hash)
file(WRITE ${out}.sha256 "${hash}  Tavrin.exe\n")
file(SIZE ${out} size)
message(STATUS "${out}: ${size} bytes, SHA-256 ${hash}")
