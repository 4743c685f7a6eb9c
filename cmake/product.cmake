# The product's identity from tarnwick.conf.json, for what the build writes without the web build:
# the host-only application context and the Windows executables' version block.
file(READ ${CMAKE_SOURCE_DIR}/tarnwick.conf.json TARNWICK_CONF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tarnwick.conf.json)
foreach(key productName version identifier description packageName publisher homepage)
  string(JSON TARNWICK_CONF_${key} GET "${TARNWICK_CONF}" ${key})
endforeach()
