# Compiler settings shared by every component.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Shared libraries export only what their headers mark for export.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

find_program(QV_CCACHE ccache)
if(QV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE})
endif()

# Several results (clash distances, snapped points, report numbers) must be bit-exact from run to
# run and machine to machine: no fused multiply-add contraction, no fast-math, no host-specific ISA.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# Everything a user runs is put together in one folder: the host program, its libraries, data/ (the
# app, its assets and the sample model) and importer/ (kvclash and the import tool when configured).
set(QV_STAGE_DIR "${CMAKE_BINARY_DIR}/stage" CACHE INTERNAL "Runnable layout")
set(QV_STAGE_DATA_DIR "${QV_STAGE_DIR}/data" CACHE INTERNAL "")
set(QV_STAGE_IMPORTER_DIR "${QV_STAGE_DIR}/importer" CACHE INTERNAL "")

# Stage a deliverable target into the runnable layout. DESTINATION is relative to the stage folder.
function(qv_stage target)
  cmake_parse_arguments(S "" "DESTINATION" "" ${ARGN})
  set(dir "${QV_STAGE_DIR}")
  if(S_DESTINATION)
    set(dir "${QV_STAGE_DIR}/${S_DESTINATION}")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${dir}"
    LIBRARY_OUTPUT_DIRECTORY "${dir}"
    BUILD_RPATH "$ORIGIN;$ORIGIN/..")
endfunction()
