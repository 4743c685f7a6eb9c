# The web build and the asset packer: web/ is built with esbuild into web/dist, then packed into a
# generated C++ source holding the Brotli-compressed assets and the application context's data.
find_program(NODE_EXECUTABLE node REQUIRED)

set(TARNWICK_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
if(NOT EXISTS ${TARNWICK_WEB_DIR}/node_modules/esbuild)
  message(FATAL_ERROR "web/node_modules is missing: run scripts/install-deps first")
endif()

file(GLOB_RECURSE TARNWICK_WEB_INPUTS CONFIGURE_DEPENDS
     ${TARNWICK_WEB_DIR}/src/*
     ${TARNWICK_WEB_DIR}/webview/*
     ${TARNWICK_WEB_DIR}/styles/*
     ${TARNWICK_WEB_DIR}/tools/*.mjs
     ${CMAKE_SOURCE_DIR}/capabilities/*.json
     ${CMAKE_SOURCE_DIR}/icons/*.png)
list(APPEND TARNWICK_WEB_INPUTS
     ${TARNWICK_WEB_DIR}/index.html
     ${TARNWICK_WEB_DIR}/package-lock.json
     ${CMAKE_SOURCE_DIR}/tarnwick.conf.json)

set(TARNWICK_GENERATED_CONTEXT ${CMAKE_BINARY_DIR}/generated/app_context.cpp)
add_custom_command(
  OUTPUT ${TARNWICK_GENERATED_CONTEXT}
  COMMAND ${NODE_EXECUTABLE} ${TARNWICK_WEB_DIR}/tools/build.mjs
  COMMAND ${NODE_EXECUTABLE} ${TARNWICK_WEB_DIR}/tools/pack-assets.mjs ${TARNWICK_WEB_DIR}/dist
          ${CMAKE_SOURCE_DIR}/tarnwick.conf.json ${CMAKE_SOURCE_DIR}/capabilities ${TARNWICK_GENERATED_CONTEXT}
  DEPENDS ${TARNWICK_WEB_INPUTS}
  WORKING_DIRECTORY ${TARNWICK_WEB_DIR}
  COMMENT "Building the web front end and packing its assets"
  VERBATIM)
add_custom_target(web_assets DEPENDS ${TARNWICK_GENERATED_CONTEXT})
