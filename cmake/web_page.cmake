# The browser page: index.html with index.js, index.wasm and index.data (the shipped assets and
# the fonts, in the page's file system under /assets).
set(GAZEHUB_WEB_OUT "${CMAKE_BINARY_DIR}" CACHE PATH "where the page is written")
set(GAZEHUB_WEB_FONTS "" CACHE PATH "folder with the page's DejaVuSans.ttf and wqy-microhei.ttc")
set(_web ${CMAKE_SOURCE_DIR}/src/web)

file(WRITE ${CMAKE_BINARY_DIR}/sdl_js_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

add_executable(gazehub ${_web}/web_main.cpp)
target_link_libraries(gazehub PRIVATE gz_app)
set_target_properties(gazehub PROPERTIES OUTPUT_NAME index SUFFIX .html
                      RUNTIME_OUTPUT_DIRECTORY ${GAZEHUB_WEB_OUT})
# SHELL: keeps the repeated option (CMake folds repeated link options together).
set(_assets "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
if(GAZEHUB_WEB_FONTS)
  list(APPEND _assets "SHELL:--preload-file ${GAZEHUB_WEB_FONTS}@/assets/fonts")
endif()
target_link_options(gazehub PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
  # SDL's audio code calls these; without them SDL_OpenAudioDevice throws. (From a file: the
  # "$" in the names does not survive the generator's and the shell's quoting.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl_js_funcs.json
  "-sEXPORTED_RUNTIME_METHODS=[\"UTF8ToString\",\"stringToUTF8\",\"lengthBytesUTF8\"]"
  -lidbfs.js -sMINIFY_HTML=0
  --shell-file ${_web}/shell.html "SHELL:--pre-js ${_web}/sensors.js" "SHELL:--pre-js ${_web}/page.js"
  ${_assets})
# The page is linked again when its shell, its script or an asset changes.
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET gazehub APPEND PROPERTY LINK_DEPENDS ${_web}/shell.html ${_web}/sensors.js ${_web}/page.js
                                                      ${_asset_files})
# The demos beside the page, so ?input=demo/NAME.json plays one.
add_custom_command(TARGET gazehub POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/demo ${GAZEHUB_WEB_OUT}/demo)
