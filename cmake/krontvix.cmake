# What every build of Krontvix shares (the native build, its fuzz targets
# and the web build): the warning flags, the logic and the platform's
# shared part from their folders, and the renderer with the standard font
# compiled in.  `src` is the source tree's src folder.

set(KRONTVIX_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# The editor's logic: plain C++ over platform.h.
function(krontvix_logic_sources out src)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${src}/screen/*.cpp ${src}/dialogs/*.cpp ${src}/menus/*.cpp
    ${src}/model/*.cpp ${src}/files/*.cpp ${src}/commands/*.cpp ${src}/program/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The platform's shared state and the host's files, with what it takes
# from the host's shared libraries (linking/shared.cpp).
function(krontvix_platform_sources out src)
  file(GLOB sources CONFIGURE_DEPENDS ${src}/platform/*.cpp ${src}/platform/host/*.cpp)
  set(${out} ${sources} ${src}/platform/host/linking/shared.cpp PARENT_SCOPE)
endfunction()

# The logic as a static library, with only src on its include path.
function(krontvix_add_logic name src)
  krontvix_logic_sources(sources ${src})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${src})
endfunction()

# The platform's shared part as a static library; data_dir is where the
# program's own files are installed.
# What it takes from the host's shared libraries (modules loaded at run
# time, the user database) is a library of its own, NAME_shared_libraries,
# which a program linked statically replaces by linking/static.cpp.
function(krontvix_add_platform name src data_dir)
  krontvix_platform_sources(sources ${src})
  list(REMOVE_ITEM sources ${src}/platform/host/linking/shared.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${src})
  target_compile_definitions(${name} PRIVATE KRONTVIX_DATA_INSTALL_DIR="${data_dir}")
  add_library(${name}_shared_libraries STATIC ${src}/platform/host/linking/shared.cpp)
  target_include_directories(${name}_shared_libraries PUBLIC ${src})
  target_link_libraries(${name}_shared_libraries PUBLIC ${CMAKE_DL_LIBS})
  target_link_libraries(${name} PUBLIC ${name}_shared_libraries)
endfunction()

# The VGA text renderer, the frame painter and the standard font (data/
# FONT.FNT compiled in): pure code over the platform's headers.  An object
# library, so that whatever links it holds all of it: the window module
# takes the renderer from the executable.
function(krontvix_add_renderer name src)
  set(font "${src}/../data/FONT.FNT")
  set(font_source "${CMAKE_CURRENT_BINARY_DIR}/standard_font.cpp")
  add_custom_command(
    OUTPUT "${font_source}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${font} -DOUTPUT=${font_source}
            -P "${src}/platform/render/embed_font.cmake"
    DEPENDS "${font}" "${src}/platform/render/embed_font.cmake"
    COMMENT "Compiling in the standard font"
    VERBATIM)
  add_library(${name} OBJECT
    ${src}/platform/render/render.cpp ${src}/platform/render/frame_painter.cpp "${font_source}")
  target_include_directories(${name} PUBLIC ${src})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
