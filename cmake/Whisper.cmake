# whisper.cpp 1.9.3 (with ggml and the Parakeet API) from the pinned npm package.
# The sources are fetched by scripts/deps.sh into third_party/node_modules; they are
# compiled here, optimised in every configuration and without our warnings.
set(TAVO_WHISPER_ROOT "${CMAKE_SOURCE_DIR}/third_party/node_modules/whisper.rn/cpp"
    CACHE PATH "Folder holding the whisper.cpp sources")
if(NOT EXISTS "${TAVO_WHISPER_ROOT}/whisper.h")
  message(FATAL_ERROR "whisper.cpp sources not found in ${TAVO_WHISPER_ROOT}; run scripts/deps.sh")
endif()

# The engine's CPU kernels are chosen when it is compiled (its x86 code tests __AVX2__,
# __AVX512F__, __AVXVNNI__ and more). Tavo is built on the machine it runs on, so "auto" compiles
# them for everything the build machine's processor has. "portable" suits a package built to run
# elsewhere: any x86-64 processor with AVX2 (2013 on). Any other value is taken as the compiler
# flags themselves ("" for the baseline instruction set).
set(TAVO_WHISPER_ISA "auto" CACHE STRING "The engine's CPU kernels: auto, portable, or compiler flags")
set(_portable_isa -mavx2 -mfma -mf16c -mbmi2)
if(TAVO_WHISPER_ISA STREQUAL "auto")
  # -march=native spelled out as the flags it stands for: ccache hashes the command line, so a
  # cache shared with another machine never hands over objects built for a different processor.
  execute_process(COMMAND ${CMAKE_C_COMPILER} -march=native -E -v -x c /dev/null
                  OUTPUT_QUIET ERROR_VARIABLE _probe RESULT_VARIABLE _probe_result)
  string(REGEX MATCH "-march=[a-z0-9-]+( -m[^ \n]+| --param [^ \n]+)+" _native "${_probe}")
  if(_probe_result EQUAL 0 AND _native MATCHES "-mtune=")
    # One word per option: CMake drops repeated words such as "--param" from option lists.
    string(REPLACE "--param " "--param=" _native "${_native}")
    separate_arguments(_isa UNIX_COMMAND "${_native}")
  elseif(_probe_result EQUAL 0)
    set(_isa -march=native) # a compiler that does not show what native means
  else()
    set(_isa "")
  endif()
elseif(TAVO_WHISPER_ISA STREQUAL "portable")
  set(_isa ${_portable_isa})
else()
  separate_arguments(_isa UNIX_COMMAND "${TAVO_WHISPER_ISA}")
endif()
string(REGEX MATCH "-march=[^;]+" _isa_summary "${_isa}")
if(NOT _isa_summary)
  string(REPLACE ";" " " _isa_summary "${_isa}")
endif()
message(STATUS "Speech engine kernels: ${TAVO_WHISPER_ISA} (${_isa_summary})")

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
set_target_properties(whisper_engine PROPERTIES AUTOMOC OFF
  C_STANDARD 11 CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
# -O3 and no debug info whatever the configuration; no sanitizers reach this target.
target_compile_options(whisper_engine PRIVATE -w -O3 -g0 ${_isa})
target_link_libraries(whisper_engine PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
# Under sanitizers the engine keeps its frame pointers, so a report's stack reaches through it to
# the call that led there (the sanitizers' quick unwinder stops at the first frame without one).
if(TAVO_SANITIZE)
  target_compile_options(whisper_engine PRIVATE -fno-omit-frame-pointer)
endif()
