# SPDX-License-Identifier: GPL-3.0-or-later
# The web edition (the preset web, on emscripten's CMake toolchain file): the program's own
# sources compiled to WebAssembly with the browser backend of this folder, and a static
# site in build-web/site/ (index.html, fenk.js, fenk.wasm and the example pairs).
#
# The folders a browser has no use for, or no library for, are not among them: the
# machine's parallel ports (platform/ppdev: main gives the bus no PortDevices here, so
# only the simulated adapter serves) and platform/codecs, the host's packed font reader
# (zlib; font_file_web.cpp reads them here) and the PNG writer (libpng). The console
# fonts are copied into the site, for the page to fetch at start, and the example pairs
# are made by fenk-make-examples built to run under node with the host's files.

find_program(FENK_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
find_program(FENK_NODE NAMES node nodejs REQUIRED)
set(FENK_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(web_dir ${PROJECT_SOURCE_DIR}/src/platform/web)
# emcc's JavaScript optimiser finds Debian's acorn through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

fenk_sources(core_sources state platform platform/screen platform/input platform/storage
             platform/ports console display adapter files print app)
add_library(fenk_web_core STATIC ${core_sources} ${web_dir}/font_file_web.cpp)
target_include_directories(fenk_web_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(fenk_web_core PRIVATE FENK_VERSION="${PROJECT_VERSION}"
                                                 FENK_EXAMPLES_FROM_BINDIR="examples"
                                                 FENK_CONSOLE_FONTS="${FENK_CONSOLE_FONTS}")
fenk_strict_warnings(fenk_web_core)

# The example pairs: the same generator, run by node on the host's files.
add_executable(fenk-make-examples ${PROJECT_SOURCE_DIR}/tools/examples/make_examples.cpp
                                  ${PROJECT_SOURCE_DIR}/tools/convert/pair_files.cpp
                                  ${PROJECT_SOURCE_DIR}/tools/convert/signal_scaling.cpp
                                  ${PROJECT_SOURCE_DIR}/src/platform/headless/headless_platform.cpp
                                  ${web_dir}/video_headless_node.cpp)
target_include_directories(fenk-make-examples PRIVATE ${PROJECT_SOURCE_DIR}/tools/convert)
target_link_libraries(fenk-make-examples PRIVATE fenk_web_core)
# Instantiated at once: this emcc fetches the wasm asynchronously with node's fetch, which
# takes no file paths.
target_link_options(fenk-make-examples PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sWASM_ASYNC_COMPILATION=0)
set(example_files)
foreach(name SINE RINGING AMWAVE STEP LOGGING)
  list(APPEND example_files ${FENK_SITE_DIR}/examples/${name}.DSC ${FENK_SITE_DIR}/examples/${name}.WAV)
endforeach()
add_custom_command(
  OUTPUT ${example_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FENK_SITE_DIR}/examples
  COMMAND ${FENK_NODE} $<TARGET_FILE:fenk-make-examples> ${FENK_SITE_DIR}/examples
  DEPENDS fenk-make-examples
  COMMENT "Generating the example waveform pairs")

# The page's program: main.cpp, the browser backend and the printer job decoder.
file(GLOB web_sources CONFIGURE_DEPENDS ${web_dir}/*.cpp)
list(REMOVE_ITEM web_sources ${web_dir}/video_headless_node.cpp ${web_dir}/font_file_web.cpp)
# fenk-printview's decoder, built as the tools build it (its own warnings are set for
# the host's 64-bit sizes).
add_library(fenk_web_printview STATIC ${PROJECT_SOURCE_DIR}/tools/printview/job_decoder.cpp
                                      ${PROJECT_SOURCE_DIR}/tools/printview/page_picture.cpp
                                      ${PROJECT_SOURCE_DIR}/tools/printview/web_pages.cpp)
target_include_directories(fenk_web_printview PUBLIC ${PROJECT_SOURCE_DIR}/tools)
add_executable(fenk ${PROJECT_SOURCE_DIR}/src/main.cpp ${web_sources})
target_link_libraries(fenk PRIVATE fenk_web_core
                      fenk_web_printview)
fenk_strict_warnings(fenk)
set_target_properties(fenk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FENK_SITE_DIR})
target_link_options(fenk PRIVATE
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sMODULARIZE=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_fenk_web_decode_job','_fenk_web_job_page_width','_fenk_web_job_page_height','_fenk_web_job_page_ink','_fenk_web_job_release']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  --pre-js ${web_dir}/page/fenk_pre.js)
set_property(TARGET fenk APPEND PROPERTY LINK_DEPENDS ${web_dir}/page/fenk_pre.js)

set(page_files)
foreach(file index.html fenk_page.js fenk_page.css)
  add_custom_command(
    OUTPUT ${FENK_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/page/${file} ${FENK_SITE_DIR}/${file}
    DEPENDS ${web_dir}/page/${file})
  list(APPEND page_files ${FENK_SITE_DIR}/${file})
endforeach()
# The console fonts, as console-data installs them: the page unpacks them at start.
foreach(font cp865-8x8.psf.gz cp850-8x8.psf.gz)
  add_custom_command(
    OUTPUT ${FENK_SITE_DIR}/fonts/${font}
    COMMAND ${CMAKE_COMMAND} -E copy ${FENK_CONSOLE_FONTS}/${font} ${FENK_SITE_DIR}/fonts/${font}
    DEPENDS ${FENK_CONSOLE_FONTS}/${font})
  list(APPEND page_files ${FENK_SITE_DIR}/fonts/${font})
endforeach()
add_custom_target(fenk-site ALL DEPENDS ${example_files} ${page_files} fenk)
