# SPDX-License-Identifier: GPL-3.0-or-later
# The web edition (the preset web, on emscripten's CMake toolchain file): the program's own
# sources compiled to WebAssembly with the browser backend of this folder, and a static
# site in build-web/site/ (the page, fenk.js, fenk.wasm, the example pairs, the console
# fonts, the icons, the manual as HTML and the service worker that keeps it all offline).
#
# The folders a browser has no use for, or no library for, are not among them: the
# machine's parallel ports (platform/ppdev: main gives the bus no PortDevices here, so
# only the simulated adapter serves) and platform/codecs, the host's packed font reader
# (zlib; font_file_web.cpp reads them here) and the PNG writer (libpng). The console
# fonts are copied into the site, for the page to fetch at start, and the example pairs
# are made by fenk-make-examples built to run under node with the host's files.

find_program(FENK_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
find_program(FENK_NODE NAMES node nodejs REQUIRED)
# fenk(1) as the page's help, made from packaging/fenk.1: mandoc, or groff's HTML device.
find_program(FENK_MANDOC NAMES mandoc)
if(NOT FENK_MANDOC)
  find_program(FENK_GROFF NAMES groff)
  if(FENK_GROFF)
    execute_process(COMMAND ${FENK_GROFF} -Thtml -man /dev/null RESULT_VARIABLE groff_html
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT FENK_GROFF OR NOT groff_html EQUAL 0)
    message(FATAL_ERROR "The web edition's help needs mandoc or groff's HTML device "
                        "(Debian: apt-get install mandoc)")
  endif()
endif()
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

# The page's copy of the EGA palette (platform/screen/ega_display.h), written at build
# time by a program of its own run under node, for fenk.js ahead of fenk_pre.js.
add_executable(fenk-ega-palette-js ${PROJECT_SOURCE_DIR}/tools/ega_palette_js.cpp)
target_include_directories(fenk-ega-palette-js PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(fenk-ega-palette-js PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
set(palette_js ${CMAKE_BINARY_DIR}/generated/ega_palette.js)
add_custom_command(
  OUTPUT ${palette_js}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${FENK_NODE} $<TARGET_FILE:fenk-ega-palette-js> ${palette_js}
  DEPENDS fenk-ega-palette-js
  COMMENT "Writing the page's EGA palette")
add_custom_target(fenk-ega-palette DEPENDS ${palette_js})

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
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['fenk_web_wait','fenk_web_lock','fenk_web_keep','fenk_web_free_bytes']" -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sMODULARIZE=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_fenk_web_decode_job','_fenk_web_job_page_width','_fenk_web_job_page_height','_fenk_web_job_page_dpi_x','_fenk_web_job_page_dpi_y','_fenk_web_job_page_ink','_fenk_web_job_release']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "SHELL:--pre-js ${palette_js}" "SHELL:--pre-js ${web_dir}/page/fenk_store.js"
  "SHELL:--pre-js ${web_dir}/page/fenk_pre.js")
add_dependencies(fenk fenk-ega-palette)
set_property(TARGET fenk APPEND PROPERTY LINK_DEPENDS ${palette_js} ${web_dir}/page/fenk_store.js
             ${web_dir}/page/fenk_pre.js)

# The page's own files, copied as they are, and every file of the site, which the
# service worker keeps.
set(page_names index.html fenk_page.js fenk_folder.js fenk_pdf.js fenk_page.css fenk.webmanifest)
set(site_names ${page_names} fenk.js fenk.wasm fenk.1.html icons/fenk.svg icons/fenk-256.png)
set(page_files)
foreach(file ${page_names})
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
  list(APPEND site_names fonts/${font})
endforeach()
foreach(icon fenk.svg fenk-256.png)
  add_custom_command(
    OUTPUT ${FENK_SITE_DIR}/icons/${icon}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/icons/${icon} ${FENK_SITE_DIR}/icons/${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/icons/${icon})
  list(APPEND page_files ${FENK_SITE_DIR}/icons/${icon})
endforeach()
if(FENK_MANDOC)
  set(man_to_html ${FENK_MANDOC} -Thtml ${PROJECT_SOURCE_DIR}/packaging/fenk.1)
else()
  set(man_to_html ${FENK_GROFF} -Thtml -man ${PROJECT_SOURCE_DIR}/packaging/fenk.1)
endif()
add_custom_command(
  OUTPUT ${FENK_SITE_DIR}/fenk.1.html
  COMMAND ${man_to_html} > ${FENK_SITE_DIR}/fenk.1.html
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/fenk.1
  COMMENT "Making fenk(1) as the page's help")
list(APPEND page_files ${FENK_SITE_DIR}/fenk.1.html)
foreach(name ${example_files})
  file(RELATIVE_PATH name ${FENK_SITE_DIR} ${name})
  list(APPEND site_names ${name})
endforeach()
string(REPLACE ";" "," site_list "${site_names}")
add_custom_command(
  OUTPUT ${FENK_SITE_DIR}/fenk_sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${FENK_SITE_DIR} -DFILES=${site_list}
          -DTEMPLATE=${web_dir}/page/fenk_sw.js.in -DOUTPUT=${FENK_SITE_DIR}/fenk_sw.js
          -P ${web_dir}/site_worker.cmake
  DEPENDS ${example_files} ${page_files} fenk ${web_dir}/page/fenk_sw.js.in ${web_dir}/site_worker.cmake
  COMMENT "Writing the site's service worker")
add_custom_target(fenk-site ALL DEPENDS ${example_files} ${page_files} ${FENK_SITE_DIR}/fenk_sw.js fenk)
