# The browser build's libraries: static archives built by scripts/web.sh from Debian's sources
# into GAZEHUB_WEB_PREFIX, offered under the names the desktop's packages use.
if(NOT GAZEHUB_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs GAZEHUB_WEB_PREFIX (scripts/web.sh sets it)")
endif()
set(_inc ${GAZEHUB_WEB_PREFIX}/include)
set(_lib ${GAZEHUB_WEB_PREFIX}/lib)

function(gz_web_library target file)
  if(NOT EXISTS ${_lib}/${file})
    message(FATAL_ERROR "${_lib}/${file} is missing: run scripts/web.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${_lib}/${file}
                        INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

add_library(glm::glm INTERFACE IMPORTED GLOBAL)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})
gz_web_library(SQLite::SQLite3 libsqlite3.a ${_inc})
gz_web_library(SDL2::SDL2 libSDL2.a ${_inc}/SDL2)
gz_web_library(TinyGLTF::TinyGLTF libtinygltf.a ${_inc})
gz_web_library(gz_web_bullet libbullet.a ${_inc}/bullet)
gz_web_library(gz_web_recast librecast.a ${_inc})
set(BULLET_INCLUDE_DIRS ${_inc}/bullet)
set(BULLET_LIBRARIES gz_web_bullet)
set(RECAST_LIB gz_web_recast)
set(DETOUR_LIB "")
set(DETOUR_CROWD_LIB "")
set(STB_INCLUDE_DIR ${_inc})

# Debian's emcc (clang 14, libc++ 13) has coroutines only as <experimental/coroutine>.
add_compile_options(-Wno-deprecated-experimental-coroutine)
