# The sherpa-onnx C API library (2.0.3) and its ONNX Runtime, from the pinned npm package
# fetched by scripts/deps.sh. They are not linked: Tavo loads them at run time from the
# folder of its own executable, so Tavo still runs (without voice synthesis) when they are
# absent. The two files must stay together: the C library finds the runtime through $ORIGIN.
set(TAVO_VOICE_RUNTIME_ROOT "${CMAKE_SOURCE_DIR}/third_party/node_modules/sherpa-onnx-linux-x64"
    CACHE PATH "Folder holding libsherpa-onnx-c-api.so and libonnxruntime.so")
set(TAVO_VOICE_RUNTIME_FILES libsherpa-onnx-c-api.so libonnxruntime.so)
set(TAVO_VOICE_RUNTIME_LIBRARY "${CMAKE_BINARY_DIR}/bin/libsherpa-onnx-c-api.so")

set(_copied "")
foreach(_file ${TAVO_VOICE_RUNTIME_FILES})
  if(EXISTS "${TAVO_VOICE_RUNTIME_ROOT}/${_file}")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/bin/${_file}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/bin"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TAVO_VOICE_RUNTIME_ROOT}/${_file}" "${CMAKE_BINARY_DIR}/bin/${_file}"
      DEPENDS "${TAVO_VOICE_RUNTIME_ROOT}/${_file}")
    list(APPEND _copied "${CMAKE_BINARY_DIR}/bin/${_file}")
    install(FILES "${TAVO_VOICE_RUNTIME_ROOT}/${_file}" DESTINATION bin)
  else()
    message(WARNING "${_file} not found in ${TAVO_VOICE_RUNTIME_ROOT}; run scripts/deps.sh. Tavo will build without voice synthesis.")
  endif()
endforeach()
add_custom_target(voice_runtime ALL DEPENDS ${_copied})
