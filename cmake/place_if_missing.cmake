# cmake -DSRC=... -DDST=... -P place_if_missing.cmake
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
