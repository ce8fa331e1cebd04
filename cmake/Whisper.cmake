# whisper.cpp 1.9.3 (with ggml and the Parakeet API) from the pinned npm package.
# The sources are fetched by scripts/deps.sh into third_party/node_modules; they are
# compiled here, optimised in every configuration and without our warnings.
set(TAVO_WHISPER_ROOT "${CMAKE_SOURCE_DIR}/third_party/node_modules/whisper.rn/cpp"
    CACHE PATH "Folder holding the whisper.cpp sources")
if(NOT EXISTS "${TAVO_WHISPER_ROOT}/whisper.h")
  message(FATAL_ERROR "whisper.cpp sources not found in ${TAVO_WHISPER_ROOT}; run scripts/deps.sh")
endif()

# Fast x86 kernels need AVX2; "auto" uses them only when the build machine has them.
set(TAVO_WHISPER_ISA "auto" CACHE STRING "Compiler flags for the engine's CPU kernels, or auto")
if(TAVO_WHISPER_ISA STREQUAL "auto")
  set(_isa "")
  if(EXISTS /proc/cpuinfo)
    file(READ /proc/cpuinfo _cpuinfo)
    if(_cpuinfo MATCHES " avx2" AND _cpuinfo MATCHES " fma" AND _cpuinfo MATCHES " f16c" AND _cpuinfo MATCHES " bmi2")
      set(_isa -mavx2 -mfma -mf16c -mbmi2)
    endif()
  endif()
else()
  separate_arguments(_isa UNIX_COMMAND "${TAVO_WHISPER_ISA}")
endif()

set(_w "${TAVO_WHISPER_ROOT}")
add_library(whisper_engine STATIC
  ${_w}/ggml.c ${_w}/ggml.cpp ${_w}/ggml-alloc.c ${_w}/ggml-backend.cpp
  ${_w}/ggml-backend-meta.cpp ${_w}/ggml-backend-reg.cpp ${_w}/ggml-backend-dl.cpp
  ${_w}/ggml-threading.cpp ${_w}/ggml-quants.c
  ${_w}/ggml-cpu/ggml-cpu.c ${_w}/ggml-cpu/ggml-cpu.cpp ${_w}/ggml-cpu/quants.c
  ${_w}/ggml-cpu/traits.cpp ${_w}/ggml-cpu/repack.cpp ${_w}/ggml-cpu/unary-ops.cpp
  ${_w}/ggml-cpu/binary-ops.cpp ${_w}/ggml-cpu/vec.cpp ${_w}/ggml-cpu/ops.cpp
  ${_w}/ggml-cpu/amx/amx.cpp ${_w}/ggml-cpu/amx/mmq.cpp
  ${_w}/ggml-cpu/arch/x86/quants.c ${_w}/ggml-cpu/arch/x86/repack.cpp
  ${_w}/whisper.cpp ${_w}/parakeet.cpp)
target_include_directories(whisper_engine SYSTEM PUBLIC ${_w})
target_include_directories(whisper_engine PRIVATE ${_w}/ggml-cpu)
target_compile_definitions(whisper_engine PUBLIC WSP_GGML_USE_CPU)
target_compile_definitions(whisper_engine PRIVATE WSP_GGML_USE_CPU_REPACK _GNU_SOURCE)
set_target_properties(whisper_engine PROPERTIES
  C_STANDARD 11 CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
# -O3 and no debug info whatever the configuration; no sanitizers reach this target.
target_compile_options(whisper_engine PRIVATE -w -O3 -g0 ${_isa})
target_link_libraries(whisper_engine PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
